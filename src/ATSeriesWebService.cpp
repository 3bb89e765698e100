/*
 * Implements the series-registration client with no cryptography behind it. Both registarSerie and
 * construirSecurityHeader fill only an error field with one shared translated message.
 * registarSerieQml turns the QML string arguments into the C++ call and flattens the Resultado
 * into a map. urlAmbiente is the only member that builds real data: it gives the service endpoint
 * for each environment.
 */
#include "ATSeriesWebService.h"

#include "I18n.h"

namespace {
// One translation key, so the registration and the security header report identical text.
QString erroSemOpenSsl()
{
    return t(QStringLiteral("fis.at_ws_erro_sem_openssl"));
}
} // namespace

ATSeriesWebService::ATSeriesWebService(QObject *parent)
    : QObject(parent)
{
}

ATSeriesWebService::Resultado ATSeriesWebService::registarSerie(
    Ambiente, const QString &, const QString &, const QString &, const QString &, const QString &,
    const QString &, const QString &, const QString &, const QString &, int, const QString &, int,
    const QString &)
{
    // The Resultado defaults keep ok false and codResultOper at -1, so the caller sees a failure
    // with no operation code; only erro is filled.
    Resultado r;
    r.erro = erroSemOpenSsl();
    return r;
}

QVariantMap ATSeriesWebService::registarSerieQml(
    const QString &ambiente, const QString &nifSubutilizador, const QString &password,
    const QString &caminhoCertPfx, const QString &passwordPfx, const QString &caminhoChavePublicaAT,
    const QString &serie, const QString &tipoSerie, const QString &classeDoc, const QString &tipoDoc,
    int numInicialSeq, const QString &dataInicioPrevUtilizIso, int numCertSWFatur,
    const QString &meioProcessamento)
{
    // Only the exact lowercase "producao" selects Producao; any other string, including an empty
    // one or "Producao", falls to Teste.
    const Ambiente amb = ambiente == QLatin1String("producao") ? Producao : Teste;
    const Resultado r = registarSerie(amb, nifSubutilizador, password, caminhoCertPfx, passwordPfx,
                                      caminhoChavePublicaAT, serie, tipoSerie, classeDoc, tipoDoc,
                                      numInicialSeq, dataInicioPrevUtilizIso, numCertSWFatur,
                                      meioProcessamento);
    // The keys repeat Resultado's field names, so QML reads result.ok or result.erro; codValidacao
    // and msgResultOper stay empty here.
    return {
        {QStringLiteral("ok"), r.ok},
        {QStringLiteral("codValidacao"), r.codValidacao},
        {QStringLiteral("erro"), r.erro},
        {QStringLiteral("codResultOper"), r.codResultOper},
        {QStringLiteral("msgResultOper"), r.msgResultOper},
    };
}

QString ATSeriesWebService::decifrarPassword(const QString &, const QString &)
{
    return {};
}

QUrl ATSeriesWebService::urlAmbiente(Ambiente ambiente)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("servicos.portaldasfinancas.gov.pt"));
    // Host and path are shared by both environments; only the port differs, 422 for production and
    // 722 for test.
    url.setPort(ambiente == Producao ? 422 : 722);
    url.setPath(QStringLiteral("/SeriesWSService"));
    return url;
}

bool ATSeriesWebService::construirSecurityHeader(const QString &, const QString &, QString &,
                                                 QString &, QString &, QString &erro)
{
    // The nonce, password and creation outputs are left untouched; callers must test the false
    // return before reading them.
    erro = erroSemOpenSsl();
    return false;
}
