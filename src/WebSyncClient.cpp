/*
 * A client that keeps a terminal's local store in step with a server over HTTP. It can send JSON
 * or a multipart form and reads JSON replies that share one envelope; it also uploads and
 * downloads images. Most requests pass through `pedir`, which allows one exchange at a time
 * through the `pedidoEmCurso` flag and adds the bearer key and the terminal's hardware addresses.
 * `pedir` then waits for the reply in a local event loop until a timeout. `executarSincronizacao`
 * runs the full cycle in a fixed order: read the block, ping, compare numbering, upload local
 * images, push pending rows, pull the catalogue. `configurar` must have set the server, key and
 * store id before any exchange, and the QML adapters turn each result into a map.
 */
#include "WebSyncClient.h"

#include "CopiaBaseDados.h"
#include "DatabaseManager.h"
#include "FicheirosDaLoja.h"
#include "I18n.h"
#include "OperacoesFicheiro.h"
#include "PastaImagens.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <limits>
#include <memory>

namespace {
// Limit for JSON exchanges. Image downloads in `descarregarImagem` use this limit too.
constexpr int ESPERA_JSON_MS = 15000;
// Limit for one multipart image upload in `enviarImagemGenerica`.
constexpr int ESPERA_UPLOAD_MS = 30000;
// The row limit handed to `syncRecolherPendentes` for a single push.
constexpr int LIMITE_LINHAS_ENVIO = 500;

// Process-wide provider, set by `definirFornecedorInterfaces`; while it is empty, `macsLocais`
// reads the platform's interfaces.
WebSyncClient::FornecedorInterfaces &fornecedorInterfaces()
{
    static WebSyncClient::FornecedorInterfaces fornecedor;
    return fornecedor;
}

// Process-wide cap set by `limitarEsperasParaTestes`; 0 means no cap.
int &esperaMaximaTeste()
{
    static int ms = 0;
    return ms;
}

// The cap only shortens a wait and never lengthens it: with a 15000 ms timeout and a cap of 200,
// the wait is 200 ms; with a cap of 0 it stays 15000 ms.
int esperaEfetiva(int timeoutMs)
{
    const int maximo = esperaMaximaTeste();
    return maximo > 0 ? qMin(timeoutMs, maximo) : timeoutMs;
}

// Maps every Qt interface to the three facts `macsLocais` filters on: hardware address, loopback,
// and up.
QList<InterfaceRede> interfacesDaPlataforma()
{
    QList<InterfaceRede> r;
    const auto todas = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : todas)
        r.append({i.hardwareAddress(), i.flags().testFlag(QNetworkInterface::IsLoopBack),
                  i.flags().testFlag(QNetworkInterface::IsUp)});
    return r;
}

// The terminal's hardware addresses, read afresh for every request.
QString macsLocais()
{
    // A provider that holds no callable falls through to the platform, so tests can put the real
    // reading back by passing an empty provider.
    const auto &fornecedor = fornecedorInterfaces();
    const QList<InterfaceRede> interfaces = fornecedor ? fornecedor() : interfacesDaPlataforma();
    QStringList macs;
    for (const InterfaceRede &i : interfaces) {
        // Loopback and down interfaces never identify the terminal.
        if (i.loopback || !i.ativa)
            continue;
        // Trimmed and upper-cased first, so " aa:bb:cc:dd:ee:ff" and "AA:BB:CC:DD:EE:FF" count as
        // one address in the duplicate check below.
        const QString mac = i.enderecoHw.trimmed().toUpper();
        // Interfaces without a hardware address, those with the all-zero one, and repeats are
        // dropped.
        if (mac.isEmpty() || mac == QLatin1String("00:00:00:00:00:00") || macs.contains(mac))
            continue;
        macs.append(mac);
    }
    // Comma-joined, e.g. "AA:BB:CC:DD:EE:01,AA:BB:CC:DD:EE:02". An empty result makes
    // `identificar` leave out the header.
    return macs.join(QLatin1Char(','));
}

// Network texts may echo the URL; neither a password in it nor the key may
// reach an error text.
QString semSegredos(QString texto, const QUrl &url, const QString &apiKey)
{
    // The key is masked only when one is configured.
    if (!apiKey.isEmpty())
        texto.replace(apiKey, QStringLiteral("***"));
    // Only the URL's password is masked; the user name can stay in the text.
    const QString senha = url.password();
    if (!senha.isEmpty())
        texto.replace(senha, QStringLiteral("***"));
    return texto;
}

// A server that could not be reached at all is told in the operator's
// language, with the server and what to check, the system's words after;
// any other failure keeps the network library's text.
QString textoDaFalha(const QNetworkReply &resposta, const QUrl &url, const QString &apiKey)
{
    // Scrubbed before the switch, so both branches carry the masked text.
    const QString doSistema = semSegredos(resposta.errorString(), url, apiKey);
    switch (resposta.error()) {
    // These codes mean the server was never reached or the link dropped, which calls for the
    // guided text with the URL; HTTP-level errors fall to the default branch.
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        // `RemoveUserInfo` keeps the user name and password out of the text shown to the operator.
        return t(QStringLiteral("sync.erro_ligacao_servidor"),
                 {{QStringLiteral("url"), url.toString(QUrl::RemoveUserInfo)}})
               + QStringLiteral("\n\n") + doSistema;
    default:
        return doSistema;
    }
}

// The two headers that identify the terminal, on every request. Redirects
// are followed only within the same server: the network library would carry
// the bearer key to whatever host a redirect names.
void identificar(QNetworkRequest &pedido, const QString &apiKey)
{
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (!apiKey.isEmpty())
        pedido.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    // Read on each request, so an interface that comes up or goes down between requests is
    // reflected at once.
    const QString macs = macsLocais();
    if (!macs.isEmpty())
        pedido.setRawHeader("X-Device-Mac", macs.toUtf8());
}

// Waits in a local event loop until the reply completes or the time is up;
// true when it completed. TLS errors are never ignored: such a reply fails.
// The timer is precise: a coarse one may fire up to 5 % before its limit.
bool esperarResposta(QNetworkReply *resposta, int timeoutMs)
{
    // The loop, the timer and their connections live only for this wait; both signals end the
    // loop.
    QEventLoop ciclo;
    QTimer relogio;
    relogio.setTimerType(Qt::PreciseTimer);
    relogio.setSingleShot(true);
    QObject::connect(&relogio, &QTimer::timeout, &ciclo, &QEventLoop::quit);
    QObject::connect(resposta, &QNetworkReply::finished, &ciclo, &QEventLoop::quit);
    // `esperaEfetiva` applies the test cap before the timer starts.
    relogio.start(esperaEfetiva(timeoutMs));
    // A reply can already be finished, for example after an immediate error. Its `finished` signal
    // has then been emitted already, so entering the loop would wait the full timeout for nothing.
    if (!resposta->isFinished())
        ciclo.exec();
    // The loop ended either on `finished` or on the timer; only the reply's own state tells which.
    if (resposta->isFinished())
        return true;
    // On timeout the reply is aborted, so nothing further arrives for it. The caller's
    // `unique_ptr` still owns and deletes it.
    resposta->abort();
    return false;
}

// One request; the access manager and the reply live only as long as it.
QByteArray fazerPedido(const QByteArray &metodo, const QUrl &url, const QString &apiKey, const QByteArray &corpo,
                       bool &ok, QString &erro, int timeoutMs)
{
    // `resposta` is declared after `rede`, so the reply is destroyed before its manager at scope
    // end.
    QNetworkAccessManager rede;
    QNetworkRequest pedido(url);
    // The JSON content type is set on GETs too, since the same request object serves both methods.
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    identificar(pedido, apiKey);
    // Any method other than "POST" goes out as a GET.
    std::unique_ptr<QNetworkReply> resposta(metodo == "POST" ? rede.post(pedido, corpo) : rede.get(pedido));
    // On timeout, `erro` names the URL without credentials and the result is empty.
    if (!esperarResposta(resposta.get(), timeoutMs)) {
        ok = false;
        erro = t(QStringLiteral("sync.erro_timeout_servidor"),
                 {{QStringLiteral("url"), url.toString(QUrl::RemoveUserInfo)}});
        return {};
    }
    // `ok` is set only for `NoError`. The body is still read and returned on a failure, but the
    // callers shown drop it when `ok` is false.
    ok = resposta->error() == QNetworkReply::NoError;
    const QByteArray recebido = resposta->readAll();
    if (!ok)
        erro = textoDaFalha(*resposta, url, apiKey);
    return recebido;
}

// The envelope every JSON endpoint shares: an object whose "ok" is the literal true.
bool envelopeAceite(const QByteArray &corpo, QJsonObject &objeto, QString &erro, const QString &textoPadrao)
{
    // A body that is not JSON, or not an object, yields an empty object; "ok" is then missing and
    // the envelope fails with the default text.
    objeto = QJsonDocument::fromJson(corpo).object();
    const QJsonValue ok = objeto.value(QStringLiteral("ok"));
    // Only a JSON boolean true passes; "true" as a string, or 1, fails.
    if (ok.isBool() && ok.toBool())
        return true;
    const QJsonValue texto = objeto.value(QStringLiteral("erro"));
    // The server's own "erro" text is preferred when it is a string; otherwise `textoPadrao`,
    // which may be empty (as `verificarNumeracao` passes).
    erro = texto.isString() ? texto.toString() : textoPadrao;
    return false;
}

// A count counts only as a JSON number with an integral value.
qint64 contagem(const QJsonObject &o, const QString &chave)
{
    // -1 marks a missing or non-numeric value, so callers can tell it from a real 0.
    const QJsonValue v = o.value(chave);
    if (!v.isDouble())
        return -1;
    const double d = v.toDouble();
    // The round trip through qint64 rejects fractions: 3.0 gives 3, and 2.5 gives -1.
    return d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<qint64>(d) : -1;
}

// Rows are matched by "u:<uid>" when the uid is a non-empty string, otherwise by "i:<id>". For
// example {"uid":"abc"} gives "u:abc" and {"id":7} gives "i:7"; a row with neither gives "i:0".
QString chaveLinhaAplicada(const QJsonObject &linha)
{
    const QJsonValue uid = linha.value(QStringLiteral("uid"));
    if (uid.isString() && !uid.toString().isEmpty())
        return QStringLiteral("u:") + uid.toString();
    return QStringLiteral("i:") + QString::number(linha.value(QStringLiteral("id")).toInteger());
}

// Catalogue tables whose confirmation the server's "aplicados" narrows.
const QStringList &categoriasFiltradas()
{
    // Only these six tables are narrowed; any other array in the request is confirmed whole.
    static const QStringList nomes = {QStringLiteral("artigos"), QStringLiteral("seccoes"),
                                      QStringLiteral("impressoras"), QStringLiteral("balancas"),
                                      QStringLiteral("familias"), QStringLiteral("utilizadores")};
    return nomes;
}

void restringirAosAplicados(QJsonObject &pedido, const QJsonObject &aplicados)
{
    // When the server sends no "aplicados" at all, the request is left as sent, so every row in it
    // is confirmed.
    if (aplicados.isEmpty())
        return;
    // Once "aplicados" is present, a listed table that the server leaves out gets an empty key
    // set, so none of its rows are kept.
    for (const QString &nome : categoriasFiltradas()) {
        QSet<QString> chaves;
        const QJsonArray entradas = aplicados.value(nome).toArray();
        for (const QJsonValue &e : entradas)
            chaves.insert(chaveLinhaAplicada(e.toObject()));
        QJsonArray mantidas;
        const QJsonArray enviadas = pedido.value(nome).toArray();
        for (const QJsonValue &linha : enviadas)
            if (chaves.contains(chaveLinhaAplicada(linha.toObject())))
                mantidas.append(linha);
        // An array is written for every listed table, even one the request lacked, which then
        // holds an empty array.
        pedido.insert(nome, mantidas);
    }
}

// Builds one warning line from the server's per-table failures, labelling each row by its
// "codigo", else its "nome", else "#<id>". For example {"artigos":[{"codigo":"A1"}]} lists
// `artigos "A1"`.
QString resumoFalhas(const QJsonObject &falhas)
{
    QStringList textos;
    for (auto tabela = falhas.begin(); tabela != falhas.end(); ++tabela) {
        const QJsonArray entradas = tabela.value().toArray();
        for (const QJsonValue &valor : entradas) {
            const QJsonObject e = valor.toObject();
            QString rotulo;
            if (e.value(QStringLiteral("codigo")).isString())
                rotulo = e.value(QStringLiteral("codigo")).toString();
            else if (e.value(QStringLiteral("nome")).isString())
                rotulo = e.value(QStringLiteral("nome")).toString();
            else
                rotulo = QStringLiteral("#") + QString::number(e.value(QStringLiteral("id")).toInteger());
            textos.append(tabela.key() + QStringLiteral(" \"") + rotulo + QLatin1Char('"'));
        }
    }
    // No failures gives an empty text, which clears `aviso` in `confirmarEnvio`.
    if (textos.isEmpty())
        return {};
    return t(QStringLiteral("gestao.sync_falhas_resumo"), {{QStringLiteral("lista"), textos.join(QStringLiteral(", "))}});
}

// Sums the lengths of every array member. Scalar members such as the inserted "loja_id" are not
// counted, so a request holding only that has 0 rows.
int contarLinhasDoPedido(const QJsonObject &pedido)
{
    int n = 0;
    for (auto it = pedido.begin(); it != pedido.end(); ++it)
        if (it.value().isArray())
            n += it.value().toArray().size();
    return n;
}

QString semBarraFinal(QString url)
{
    url = url.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// Server ahead of the terminal: a type whose central number is above the local one.
bool servidorAFrente(const QJsonObject &central, const QVariantMap &local)
{
    // Only the server's types are checked, and types known only locally are ignored. A central
    // value that is missing or not an integer counts as 0, and so does a type the terminal lacks.
    // With central {"FT":12} and local {"FT":10}, the server is ahead.
    for (auto it = central.begin(); it != central.end(); ++it) {
        const qint64 numeroCentral = qMax<qint64>(0, contagem(central, it.key()));
        if (numeroCentral > local.value(it.key(), 0).toLongLong())
            return true;
    }
    return false;
}

// A file name inside a quoted multipart parameter: no quote or line break may end it.
QString nomeParaMultipart(QString nome)
{
    // For example, a"b.jpg is sent as a%22b.jpg.
    nome.replace(QLatin1Char('"'), QStringLiteral("%22"));
    nome.replace(QLatin1Char('\r'), QStringLiteral("%0D"));
    nome.replace(QLatin1Char('\n'), QStringLiteral("%0A"));
    return nome;
}

// A folder of the images folder, flushed into the one above it: a locally
// chosen image waits there for its upload. False when it could not be made
// so; the caller then writes nothing into it.
bool criarPastaImagens(const QString &pasta)
{
    // The reason for a failure is dropped here; callers only act on the boolean.
    QString motivo;
    return OperacoesFicheiro::criarPastaOuNada(pasta, motivo);
}

// A new image that takes the name `destino` only once `escrever` has filled it
// and its data and then its folder's entry are flushed, before any row names
// it or a download counts it as there: neither QFile::copy nor QSaveFile
// reports a failed flush. Written under a partial name, which start-up
// clears if a kill leaves it; never over an existing image. On failure
// neither name is left.
bool guardarDuravel(const QString &destino, const OperacoesFicheiro::Escrita &escrever)
{
    QString motivo;
    // The partial name is `destino` plus `CopiaBaseDados::SUFIXO_PARCIAL`.
    return OperacoesFicheiro::guardarNovo(destino + CopiaBaseDados::SUFIXO_PARCIAL, destino, escrever, motivo);
}

// A copy of the file `origem`, as guardarDuravel writes it.
bool guardarCopiaDuravel(const QString &origem, const QString &destino)
{
    // `origem` is captured by reference; the lambda runs inside `guardarNovo` while this call is
    // still on the stack.
    return guardarDuravel(destino, [&origem](QFile &copia, QString &erro) {
        if (!OperacoesFicheiro::copiarConteudo(origem, copia, erro))
            return false;
        // The chosen file's permissions, as QFile::copy gave them; without them the image is still whole.
        QFile::setPermissions(copia.fileName(), QFile::permissions(origem));
        return true;
    });
}

// `bytes`, as guardarDuravel writes them.
bool guardarBytesDuravel(const QByteArray &bytes, const QString &destino)
{
    // A short write counts as a failure, so a partly written image never takes the final name.
    return guardarDuravel(destino,
                          [&bytes](QFile &ficheiro, QString &) { return ficheiro.write(bytes) == bytes.size(); });
}

// Each path segment is percent-encoded on its own while the slashes between segments are kept: "a
// b/c.jpg" becomes "/images/a%20b/c.jpg".
QString caminhoUrlImagem(const QString &nome)
{
    QStringList segmentos;
    const QStringList partes = nome.split(QLatin1Char('/'));
    for (const QString &parte : partes)
        segmentos << QString::fromLatin1(QUrl::toPercentEncoding(parte));
    return QStringLiteral("/images/") + segmentos.join(QLatin1Char('/'));
}

// Joins the success message to each warning appended by `executarSincronizacao`.
const QString SEPARADOR_AVISO = QStringLiteral(" — ⚠ ");
}

// `db` may be null. Methods that need the store check for that, and the rest work with the server
// alone.
WebSyncClient::WebSyncClient(DatabaseManager *db, QObject *parent)
    : QObject(parent), db(db)
{
}

// The provider is process-wide and applies to every instance, since `fornecedorInterfaces` holds a
// single static.
void WebSyncClient::definirFornecedorInterfaces(FornecedorInterfaces fornecedor)
{
    fornecedorInterfaces() = std::move(fornecedor);
}

void WebSyncClient::limitarEsperasParaTestes(int ms)
{
    // A negative value becomes 0, which lifts the cap.
    esperaMaximaTeste() = qMax(0, ms);
}

// Parses a minutes setting: "10" gives 10; "0", "-3", "" or "abc" give the default 5; "5000" is
// capped at 1440, one day.
int WebSyncClient::intervaloAutomaticoMinutos(const QString &valor)
{
    constexpr qint64 porOmissao = 5;
    constexpr qint64 umDia = 24 * 60;
    bool ok = false;
    const qint64 minutos = valor.trimmed().toLongLong(&ok);
    return int(ok && minutos >= 1 ? qMin(minutos, umDia) : porOmissao);
}

// Stored already normalised, so `configurado` and every request see the trimmed URL and key.
void WebSyncClient::configurar(const QString &url, const QString &chave, int loja)
{
    servidorUrl = semBarraFinal(url);
    apiKey = chave.trimmed();
    lojaId = loja;
}

void WebSyncClient::configurarQml(const QString &url, const QString &chave, int loja)
{
    configurar(url, chave, loja);
}

// Without a store, the current settings are kept and the result is true.
bool WebSyncClient::carregarConfigDaBd(QString &erro)
{
    if (!db)
        return true;
    QString url;
    QString chave;
    QString loja;
    // The three values are all read before any is applied, so a failed read returns false and
    // leaves the old settings in place.
    if (!db->configStr(QStringLiteral("sync_servidor_url"), QString(), url, erro)
        || !db->configStr(QStringLiteral("sync_api_key"), QString(), chave, erro)
        || !db->configStr(QStringLiteral("sync_loja_id"), QStringLiteral("0"), loja, erro))
        return false;
    // A store id that is not a number gives 0, which leaves `configurado` false.
    configurar(url, chave, loja.toInt());
    return true;
}

// A store id below 1 counts as not configured.
bool WebSyncClient::configurado() const
{
    return !servidorUrl.isEmpty() && !apiKey.isEmpty() && lojaId >= 1;
}

// Every request of the client passes here: one exchange at a time.
QByteArray WebSyncClient::pedir(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo, bool &ok,
                                QString &erro, int timeoutMs)
{
    // `esperarResposta` runs a local event loop, so another call can arrive while an exchange
    // waits; that call is refused rather than nested.
    if (pedidoEmCurso) {
        ok = false;
        erro = t(QStringLiteral("sync.erro_pedido_em_curso"));
        return {};
    }
    // The flag goes back to false on every return from `fazerPedido`.
    QScopedValueRollback<bool> emCurso(pedidoEmCurso, true);
    // The URL is the normalised base followed by the caller's path, which may carry a query.
    return fazerPedido(metodo, QUrl(servidorUrl + caminho, QUrl::TolerantMode), apiKey, corpo, ok, erro, timeoutMs);
}

QByteArray WebSyncClient::get(const QString &caminho, bool &ok, QString &erro, int timeoutMs)
{
    return pedir("GET", caminho, QByteArray(), ok, erro, timeoutMs);
}

QByteArray WebSyncClient::post(const QString &caminho, const QByteArray &corpo, bool &ok, QString &erro,
                               int timeoutMs)
{
    return pedir("POST", caminho, corpo, ok, erro, timeoutMs);
}

// Needs only the server settings, not the local store.
bool WebSyncClient::ping(QJsonObject &resposta, QString &erro)
{
    if (!configurado()) {
        erro = t(QStringLiteral("sync.erro_nao_configurado"));
        return false;
    }
    bool ok = false;
    const QByteArray corpo = get(QStringLiteral("/api/sync/ping.php"), ok, erro, ESPERA_JSON_MS);
    if (!ok)
        return false;
    return envelopeAceite(corpo, resposta, erro, t(QStringLiteral("sync.erro_resposta_inesperada")));
}

bool WebSyncClient::testarLigacao(QString &erro)
{
    QJsonObject resposta;
    return ping(resposta, erro);
}

bool WebSyncClient::lojaVaziaNoServidor(bool &vazia, QString &nomeLoja, QString &erro)
{
    vazia = false;
    QJsonObject resposta;
    if (!ping(resposta, erro))
        return false;
    nomeLoja = resposta.value(QStringLiteral("loja")).toString();
    // A missing or non-integer count reads as -1, so the store is then not taken as empty.
    vazia = contagem(resposta, QStringLiteral("docs_no_servidor")) == 0;
    return true;
}

bool WebSyncClient::catalogoZonasMesasVazioNoServidor(bool &vazio, QString &erro)
{
    vazio = false;
    QJsonObject resposta;
    if (!ping(resposta, erro))
        return false;
    // Empty only when both counts are exactly 0.
    vazio = contagem(resposta, QStringLiteral("zonas_no_servidor")) == 0
            && contagem(resposta, QStringLiteral("mesas_no_servidor")) == 0;
    return true;
}

bool WebSyncClient::enviarPendentes(QString &erro, int *enviados)
{
    // Needs the store as well as the link, since rows are read from it and confirmed into it.
    if (!ligadoALoja(erro))
        return false;
    QString erroRecolha;
    // A collection error is held aside, so the rows that were gathered are still pushed and
    // confirmed before that error is reported.
    QJsonObject pedido = db->syncRecolherPendentes(LIMITE_LINHAS_ENVIO, &erroRecolha);
    // Inserted after collecting; `contarLinhasDoPedido` skips it, so it never counts as a row.
    pedido.insert(QStringLiteral("loja_id"), lojaId);
    const int linhas = contarLinhasDoPedido(pedido);
    if (enviados)
        *enviados = linhas;
    // With no rows, no request is made and only a collection error can fail the call.
    if (linhas > 0) {
        bool ok = false;
        const QByteArray corpo = post(QStringLiteral("/api/sync/push.php"),
                                      QJsonDocument(pedido).toJson(QJsonDocument::Compact), ok, erro, ESPERA_JSON_MS);
        if (!ok)
            return false;
        QJsonObject resposta;
        if (!envelopeAceite(corpo, resposta, erro, t(QStringLiteral("sync.erro_servidor_rejeitou"))))
            return false;
        if (!confirmarEnvio(resposta, pedido, erro))
            return false;
    }
    // Rows behind a document whose lines could not be read wait for the next push.
    if (!erroRecolha.isEmpty()) {
        erro = erroRecolha;
        return false;
    }
    return true;
}

// Reads the verdict of an accepted push and records what the server took.
bool WebSyncClient::confirmarEnvio(const QJsonObject &resposta, QJsonObject &pedido, QString &erro)
{
    // Any rejected document or consultation blocks the terminal, and nothing of this push is
    // confirmed.
    const QJsonObject rejeitados = resposta.value(QStringLiteral("rejeitados")).toObject();
    if (rejeitados.value(QStringLiteral("docs")).toArray().size()
            + rejeitados.value(QStringLiteral("consultas")).toArray().size()
        > 0) {
        bloquearPorNumeracao(erro);
        return false;
    }
    // The request is narrowed before confirming, so only catalogue rows the server reports as
    // applied are marked sent.
    restringirAosAplicados(pedido, resposta.value(QStringLiteral("aplicados")).toObject());
    // The failure summary is kept for `executarSincronizacao` to append to its success message.
    aviso = resumoFalhas(resposta.value(QStringLiteral("falhas")).toObject());
    return db->syncConfirmarEnvio(pedido, erro);
}

// The operator hears of the block only once the store holds it; a block
// that could not be written is told as not recorded, with the disk's
// failure, and one whose commit failed and could not be read back as not
// known.
void WebSyncClient::bloquearPorNumeracao(QString &erro)
{
    // Set by `syncBloquear` when the commit's outcome could not be read back.
    bool incerto = false;
    // On success the store's text in `erro` is replaced by the block message; on failure it is
    // embedded in the chosen text.
    if (db->syncBloquear(QStringLiteral("numeracao"), erro, &incerto))
        erro = t(QStringLiteral("gestao.sync_bloqueado_erro_numeracao"));
    else
        erro = t(incerto ? QStringLiteral("gestao.sync_bloqueio_incerto")
                         : QStringLiteral("gestao.sync_bloqueio_nao_gravado"),
                 {{QStringLiteral("erro"), erro}});
}

// Exchanges that read or write the local store need both the link and the database.
bool WebSyncClient::ligadoALoja(QString &erro) const
{
    if (!configurado()) {
        erro = t(QStringLiteral("sync.erro_nao_configurado"));
        return false;
    }
    if (!db) {
        erro = t(QStringLiteral("sync.erro_sem_bd_local"));
        return false;
    }
    return true;
}

bool WebSyncClient::receberCatalogo(QString &erro)
{
    if (!ligadoALoja(erro))
        return false;
    bool ok = false;
    // The store id goes in the query string.
    const QByteArray corpo = get(QStringLiteral("/api/sync/pull.php?loja_id=%1").arg(lojaId), ok, erro, ESPERA_JSON_MS);
    if (!ok)
        return false;
    QJsonObject resposta;
    if (!envelopeAceite(corpo, resposta, erro, t(QStringLiteral("sync.erro_resposta_inesperada"))))
        return false;
    // The pull succeeds only if the local store applies it.
    return db->syncAplicarCatalogo(resposta, erro);
}

bool WebSyncClient::verificarNumeracao(bool &desalinhado, QString &avisoNumeracao, QString &erro)
{
    desalinhado = false;
    avisoNumeracao.clear();
    // Without a store there is nothing to compare, so the check passes with nothing misaligned.
    if (!db)
        return true;
    bool ok = false;
    QString erroPedido;
    const QByteArray corpo = get(QStringLiteral("/api/sync/verificar_numeracao.php"), ok, erroPedido, ESPERA_JSON_MS);
    QJsonObject resposta;
    // An unreachable server or a bad envelope does not fail the check. It only sets a warning, and
    // `erroPedido` is not passed on.
    if (!ok || !envelopeAceite(corpo, resposta, erroPedido, QString())) {
        avisoNumeracao = t(QStringLiteral("gestao.sync_verificacao_numeracao_falhou"));
        return true;
    }
    QVariantMap local;
    // Only a failure to read the local numbering stops the cycle.
    if (!db->numeracaoLocalInfo(1, local, erro))
        return false;
    // Under a different series the counts are not comparable, so the terminal is not taken as
    // misaligned.
    if (resposta.value(QStringLiteral("doc_serie")).toString() != local.value(QStringLiteral("doc_serie")).toString())
        return true;
    // Misaligned when the server is ahead on either documents or consultations.
    desalinhado = servidorAFrente(resposta.value(QStringLiteral("docs")).toObject(),
                                  local.value(QStringLiteral("docs")).toMap())
                  || servidorAFrente(resposta.value(QStringLiteral("consultas")).toObject(),
                                     local.value(QStringLiteral("consultas")).toMap());
    return true;
}

bool WebSyncClient::lerBloqueio(bool &bloqueado, QString &erro) const
{
    bloqueado = false;
    // With no store the terminal is never blocked.
    return !db || db->configBool(QStringLiteral("sync_bloqueado"), false, bloqueado, erro);
}

// The block's reason as the operator's text; the disk's text when the
// reason could not be read.
QString WebSyncClient::erroBloqueio() const
{
    // Any reason other than "numeracao", including a missing one, gives the general block text.
    QString motivo = QStringLiteral("backup");
    QString erro;
    if (db && !db->configStr(QStringLiteral("sync_bloqueado_motivo"), QStringLiteral("backup"), motivo, erro))
        return erro;
    return motivo == QLatin1String("numeracao") ? t(QStringLiteral("gestao.sync_bloqueado_erro_numeracao"))
                                                : t(QStringLiteral("gestao.sync_bloqueado_erro"));
}

// The signal carries the success message on success and the error text on failure.
bool WebSyncClient::sincronizarAgora(QString &erro)
{
    QString mensagem;
    const bool ok = executarSincronizacao(erro, mensagem);
    emit sincronizacaoConcluida(ok, ok ? mensagem : erro);
    return ok;
}

bool WebSyncClient::executarSincronizacao(QString &erro, QString &mensagem)
{
    // Refused before the block is read, so a second run cannot interleave with an exchange waiting
    // in the event loop.
    if (pedidoEmCurso) {
        erro = t(QStringLiteral("sync.erro_pedido_em_curso"));
        return false;
    }
    // A blocked terminal keeps receiving the catalogue but sends nothing.
    bool bloqueado = false;
    if (!lerBloqueio(bloqueado, erro))
        return false;
    if (bloqueado) {
        QString ignorado;
        // Both results are ignored: the catalogue pull is best effort, and the call still fails
        // with the block text.
        if (testarLigacao(ignorado))
            receberCatalogo(ignorado);
        erro = erroBloqueio();
        return false;
    }
    // The ping also checks the configuration, so an unconfigured client stops here.
    if (!testarLigacao(erro))
        return false;
    bool desalinhado = false;
    QString avisoNumeracao;
    if (!verificarNumeracao(desalinhado, avisoNumeracao, erro))
        return false;
    // Documents waiting behind a server that is ahead would be refused by it:
    // a count that could not be read is never taken as none waiting.
    SyncPendentes pendentes;
    // Pending rows are counted only when the server is ahead.
    if (desalinhado && !db->syncContarPendentes(pendentes, erro))
        return false;
    if (desalinhado && pendentes.docs + pendentes.consultas > 0) {
        bloquearPorNumeracao(erro);
        return false;
    }
    QString erroImagens;
    // Local images go up before the rows are pushed. Only a false result stops the run, so the
    // list of images that failed goes no further here.
    if (!enviarImagensLocaisPendentes(erroImagens)) {
        erro = erroImagens;
        return false;
    }
    int enviados = 0;
    // `enviados` is the number of rows collected for the push.
    if (!enviarPendentes(erro, &enviados))
        return false;
    // The catalogue is pulled after the push, so a pull failure fails the run even though the rows
    // were sent.
    if (!receberCatalogo(erro))
        return false;
    mensagem = t(QStringLiteral("gestao.sync_enviado_ok"), {{QStringLiteral("n"), enviados}});
    if (!avisoNumeracao.isEmpty())
        mensagem += SEPARADOR_AVISO + avisoNumeracao;
    if (!aviso.isEmpty())
        mensagem += SEPARADOR_AVISO + aviso;
    return true;
}

bool WebSyncClient::descarregarImagens(QString &erro, int *escritas)
{
    // Outputs are reset first, so a caller never reads the values of an earlier call.
    erro.clear();
    if (escritas)
        *escritas = 0;
    if (!ligadoALoja(erro))
        return false;
    bool bloqueado = false;
    if (!lerBloqueio(bloqueado, erro))
        return false;
    if (bloqueado) {
        erro = erroBloqueio();
        return false;
    }
    // Names that could not be read are never "nothing to download".
    QStringList nomes;
    // Referenced image names come from the store.
    if (!db->imagensReferenciadas(nomes, erro))
        return false;
    criarPastaImagens(pastaImagens()); // made again before each image is written
    QStringList falhas;
    int n = 0;
    for (const QString &nome : nomes) {
        // A name that `caminhoImagem` rejects gives an empty path and is listed as a failure
        // rather than fetched.
        const QString caminho = caminhoImagem(nome);
        // Images already on disk are skipped and not counted.
        if (!caminho.isEmpty() && QFileInfo::exists(caminho))
            continue;
        if (!caminho.isEmpty() && descarregarImagem(nome))
            ++n;
        else
            falhas << nome;
    }
    if (escritas)
        *escritas = n;
    // Failures are described in `erro`, but the call still returns true; `escritas` counts only
    // the images written.
    if (!falhas.isEmpty())
        erro = t(QStringLiteral("sync.erro_imagens_nao_descarregadas"),
                 {{QStringLiteral("n"), falhas.size()}, {QStringLiteral("lista"), falhas.join(QStringLiteral(", "))}});
    return true;
}

// Written only once the whole transfer is in, and named only once flushed, so
// neither a cut transfer nor a power cut leaves an image that is never fetched again.
bool WebSyncClient::descarregarImagem(const QString &nome)
{
    // The path is non-empty here, since `descarregarImagens` checks it before calling.
    const QString caminho = caminhoImagem(nome);
    // Not written is listed as not downloaded and fetched again next time.
    if (!criarPastaImagens(QFileInfo(caminho).absolutePath()))
        return false;
    bool ok = false;
    QString erro;
    const QByteArray bytes = get(caminhoUrlImagem(nome), ok, erro, ESPERA_JSON_MS);
    // An empty body counts as a failure, so an empty image file is never saved.
    if (!ok || bytes.isEmpty())
        return false;
    return guardarBytesDuravel(bytes, caminho);
}

bool WebSyncClient::enviarImagemGenerica(const QString &caminho, QString &ficheiroServidor, QString &erro)
{
    // Outputs are cleared, so a failure leaves no stale name.
    ficheiroServidor.clear();
    erro.clear();
    if (!configurado()) {
        erro = t(QStringLiteral("sync.erro_nao_configurado"));
        return false;
    }
    // This upload bypasses `pedir`, so it checks and sets the in-progress flag itself.
    if (pedidoEmCurso) {
        erro = t(QStringLiteral("sync.erro_pedido_em_curso"));
        return false;
    }
    // The file is opened before the flag is set, so an unreadable file never marks an exchange as
    // in progress.
    QFile ficheiro(caminho);
    if (!ficheiro.open(QIODevice::ReadOnly)) {
        erro = t(QStringLiteral("sync.erro_ficheiro_abrir"));
        return false;
    }
    // The flag is held until return, which covers the whole wait for the reply.
    QScopedValueRollback<bool> emCurso(pedidoEmCurso, true);
    const QFileInfo info(caminho);
    // The file, the form and the access manager are declared before the reply, so they are
    // destroyed after it and the body device outlives the transfer.
    QHttpMultiPart formulario(QHttpMultiPart::FormDataType);
    QHttpPart parte;
    parte.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QStringLiteral("form-data; name=\"imagem\"; filename=\"%1\"").arg(nomeParaMultipart(info.fileName())));
    // The type is taken from the file; when it cannot be known, a generic binary type is sent.
    const QMimeType tipo = QMimeDatabase().mimeTypeForFile(info);
    parte.setHeader(QNetworkRequest::ContentTypeHeader,
                    tipo.isValid() ? tipo.name() : QStringLiteral("application/octet-stream"));
    parte.setBodyDevice(&ficheiro);
    formulario.append(parte);

    QNetworkAccessManager rede;
    QNetworkRequest pedido(QUrl(servidorUrl + QStringLiteral("/api/sync/upload_imagem.php"), QUrl::TolerantMode));
    identificar(pedido, apiKey);
    std::unique_ptr<QNetworkReply> resposta(rede.post(pedido, &formulario));
    if (!esperarResposta(resposta.get(), ESPERA_UPLOAD_MS)) {
        erro = t(QStringLiteral("sync.erro_timeout_imagem"));
        return false;
    }
    // The envelope is read even after a network error, so the server's own "erro" text, when
    // present, wins over the default chosen here.
    const bool transferida = resposta->error() == QNetworkReply::NoError;
    QJsonObject objeto;
    if (!envelopeAceite(resposta->readAll(), objeto, erro,
                        t(transferida ? QStringLiteral("sync.erro_resposta_inesperada")
                                      : QStringLiteral("sync.erro_rede_imagem"))))
        return false;
    const QString nome = objeto.value(QStringLiteral("ficheiro")).toString();
    // The name the server returns must lie inside the images folder; otherwise the call fails even
    // though the upload itself went through.
    if (!nomeImagemDentroDaPasta(nome)) {
        erro = t(QStringLiteral("sync.erro_servidor_sem_nome_ficheiro"));
        return false;
    }
    // A local copy under the server's name spares a download of the same image later.
    const QString destino = caminhoImagem(nome);
    // The upload stands either way: a copy that failed leaves no file, and a missing one is downloaded again.
    if (criarPastaImagens(QFileInfo(destino).absolutePath()))
        guardarCopiaDuravel(caminho, destino);
    ficheiroServidor = nome;
    return true;
}

bool WebSyncClient::enviarImagemArtigo(const QString &caminho, QString &ficheiroServidor, QString &erro)
{
    return enviarImagemGenerica(caminho, ficheiroServidor, erro);
}

bool WebSyncClient::enviarImagemFamilia(const QString &caminho, QString &ficheiroServidor, QString &erro)
{
    return enviarImagemGenerica(caminho, ficheiroServidor, erro);
}

bool WebSyncClient::guardarImagemLocalPendente(const QString &caminho, QString &nomePendente, QString &erro)
{
    nomePendente.clear();
    erro.clear();
    const QFileInfo info(caminho);
    if (!info.isFile() || !info.isReadable()) {
        erro = t(QStringLiteral("sync.erro_ficheiro_abrir"));
        return false;
    }
    // A file without a suffix is stored as ".jpg".
    const QString sufixo = info.suffix().isEmpty() ? QStringLiteral("jpg") : info.suffix();
    // The result is "local_" followed by the UUID's 32 hex digits without braces, so the name
    // cannot clash with the names the server returns.
    const QString nome = QStringLiteral("local_%1.%2").arg(QUuid::createUuid().toString(QUuid::Id128), sufixo);
    const QString destino = caminhoImagem(nome);
    // A rejected path, a folder that cannot be made, or a failed copy all give the same error
    // text.
    if (destino.isEmpty() || !criarPastaImagens(pastaImagens()) || !guardarCopiaDuravel(caminho, destino)) {
        erro = t(QStringLiteral("sync.erro_guardar_imagem_local"));
        return false;
    }
    nomePendente = nome;
    return true;
}

bool WebSyncClient::enviarOuGuardarImagemGenerica(const QString &caminho, QString &nomeImagem, bool &enviada,
                                                  QString &erro)
{
    enviada = false;
    // Typed in the chooser's name field, past its filter: never read here.
    if (db && FicheirosDaLoja::eDaLoja(caminho, db->caminhoFicheiroDb())) {
        erro = t(QStringLiteral("erro.ficheiro_da_loja"), {{QStringLiteral("caminho"), caminho}});
        nomeImagem.clear();
        return false;
    }
    // Upload first; when it works, no pending local name is created.
    if (enviarImagemGenerica(caminho, nomeImagem, erro)) {
        enviada = true;
        erro.clear();
        return true;
    }
    // On the fallback the upload's error is kept: the call returns true with `enviada` false and
    // `erro` set, so callers must check `enviada` and not only the result.
    const QString erroEnvio = erro;
    if (guardarImagemLocalPendente(caminho, nomeImagem, erro)) {
        erro = erroEnvio;
        return true;
    }
    // When both the upload and the local copy fail, no name is returned.
    nomeImagem.clear();
    return false;
}

bool WebSyncClient::enviarOuGuardarImagemArtigo(const QString &caminho, QString &nomeImagem, bool &enviada,
                                                QString &erro)
{
    return enviarOuGuardarImagemGenerica(caminho, nomeImagem, enviada, erro);
}

bool WebSyncClient::enviarOuGuardarImagemFamilia(const QString &caminho, QString &nomeImagem, bool &enviada,
                                                 QString &erro)
{
    return enviarOuGuardarImagemGenerica(caminho, nomeImagem, enviada, erro);
}

// Rows that could not be read are never "nothing waiting", and uploads the
// store could not record are never told as done: false with the disk's text.
// The rows then keep their local names and their images go again next run.
bool WebSyncClient::enviarImagensLocaisPendentes(QString &erro)
{
    erro.clear();
    // Without a store there are no rows to read.
    if (!db)
        return true;
    QList<QPair<int, QString>> artigos;
    QList<QPair<int, QString>> familias;
    // Article and family rows are read from the store before anything is uploaded.
    if (!db->artigosComImagemLocalPendente(artigos, erro) || !db->familiasComImagemLocalPendente(familias, erro))
        return false;
    QStringList falhas;
    // Uploads each row's image; the rows sent come back with the server's names.
    auto enviar = [&](const QList<QPair<int, QString>> &linhas) {
        QList<QPair<int, QString>> enviadas;
        for (const auto &[id, local] : linhas) {
            const QString caminho = caminhoImagem(local);
            // A local image that is no longer on disk is skipped without counting as a failure,
            // and its row keeps the local name.
            if (!caminho.isEmpty() && !QFileInfo::exists(caminho))
                continue;
            QString nome;
            QString erroEnvio;
            // An empty path, a failed upload, or an empty name from the server all list the image
            // as failed.
            if (!caminho.isEmpty() && enviarImagemGenerica(caminho, nome, erroEnvio) && !nome.isEmpty())
                enviadas.append({id, nome});
            else
                falhas << local;
        }
        return enviadas;
    };
    const QList<QPair<int, QString>> artigosEnviados = enviar(artigos);
    const QList<QPair<int, QString>> familiasEnviadas = enviar(familias);
    // Called even when both lists are empty; a failure to record the uploads fails the call.
    if (!db->registarImagensEnviadas(artigosEnviados, familiasEnviadas, erro))
        return false;
    // Images that failed to upload are described in `erro`, while the call still returns true.
    if (!falhas.isEmpty())
        erro = t(QStringLiteral("sync.erro_imagens_locais_pendentes"),
                 {{QStringLiteral("n"), falhas.size()}, {QStringLiteral("lista"), falhas.join(QStringLiteral(", "))}});
    return true;
}

// ---- Zones and tables on the server, the store profile, recovery requests and adapters ----

namespace {
// Every zone and table action posts to this one endpoint, told apart by "acao".
const QString CAMINHO_ZONAS_MESAS = QStringLiteral("/api/sync/zonas_mesas.php");
// A whole store's history can take long to gather on the server.
constexpr int ESPERA_RESTAURO_MS = 120000;

// Builds the shared body for creating and editing a table; `mesaEditar` adds "id" and "ativo" to
// it.
QJsonObject corpoMesa(const QString &acao, const QString &nome, int lugares, int zonaId, int ordem, bool multiConta)
{
    QJsonObject corpo{{QStringLiteral("acao"), acao},
                      {QStringLiteral("nome"), nome},
                      {QStringLiteral("lugares"), lugares},
                      {QStringLiteral("ordem"), ordem},
                      {QStringLiteral("multi_conta"), multiConta}};
    // A table without a zone goes without the key, never with 0.
    if (zonaId >= 1)
        corpo.insert(QStringLiteral("zona_id"), zonaId);
    return corpo;
}

// The map every QML adapter returns, with "ok" and "erro"; the adapters insert their extra keys
// into it.
QVariantMap resultado(bool ok, const QString &erro)
{
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), erro}};
}

// A missing key or a value that is not an array counts as 0.
int tamanhoArray(const QJsonObject &o, const QString &chave)
{
    return o.value(chave).toArray().size();
}
}

// Needs only the link, not the local store.
bool WebSyncClient::zonasMesasPost(const QJsonObject &corpo, QString &erro, int *novoId)
{
    erro.clear();
    if (!configurado()) {
        erro = t(QStringLiteral("sync.erro_nao_configurado"));
        return false;
    }
    bool ok = false;
    const QByteArray recebido =
        post(CAMINHO_ZONAS_MESAS, QJsonDocument(corpo).toJson(QJsonDocument::Compact), ok, erro, ESPERA_JSON_MS);
    if (!ok)
        return false;
    QJsonObject resposta;
    if (!envelopeAceite(recebido, resposta, erro, t(QStringLiteral("sync.erro_resposta_inesperada"))))
        return false;
    if (novoId)
        *novoId = qMax<qint64>(0, contagem(resposta, QStringLiteral("id")));
    return true;
}

bool WebSyncClient::zonaCriar(const QString &nome, int ordem, int &novoId, QString &erro)
{
    novoId = 0;
    // `novoId` is reset first, so it stays 0 on any failure.
    return zonasMesasPost(
        {{QStringLiteral("acao"), QStringLiteral("nova_zona")}, {QStringLiteral("nome"), nome}, {QStringLiteral("ordem"), ordem}},
        erro, &novoId);
}

bool WebSyncClient::zonaEditar(int id, const QString &nome, int ordem, bool ativo, QString &erro)
{
    return zonasMesasPost({{QStringLiteral("acao"), QStringLiteral("editar_zona")},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("nome"), nome},
                           {QStringLiteral("ordem"), ordem},
                           {QStringLiteral("ativo"), ativo}},
                          erro);
}

bool WebSyncClient::zonaApagar(int id, QString &erro)
{
    return zonasMesasPost({{QStringLiteral("acao"), QStringLiteral("apagar_zona")}, {QStringLiteral("id"), id}}, erro);
}

bool WebSyncClient::mesaCriar(const QString &nome, int lugares, int zonaId, int ordem, bool multiConta, int &novoId,
                              QString &erro)
{
    novoId = 0;
    return zonasMesasPost(corpoMesa(QStringLiteral("nova_mesa"), nome, lugares, zonaId, ordem, multiConta), erro,
                          &novoId);
}

bool WebSyncClient::mesaEditar(int id, const QString &nome, int lugares, int zonaId, int ordem, bool ativo,
                               bool multiConta, QString &erro)
{
    QJsonObject corpo = corpoMesa(QStringLiteral("editar_mesa"), nome, lugares, zonaId, ordem, multiConta);
    corpo.insert(QStringLiteral("id"), id);
    corpo.insert(QStringLiteral("ativo"), ativo);
    return zonasMesasPost(corpo, erro);
}

bool WebSyncClient::mesaApagar(int id, QString &erro)
{
    return zonasMesasPost({{QStringLiteral("acao"), QStringLiteral("apagar_mesa")}, {QStringLiteral("id"), id}}, erro);
}

// Does nothing and returns true when there is no link or no store, when the ping fails, or when
// the server already has zones or tables.
bool WebSyncClient::enviarZonasMesasSeVazio(int &zonas, int &mesas, QString &erro)
{
    zonas = 0;
    mesas = 0;
    erro.clear();
    if (!configurado() || !db)
        return true;
    bool vazio = false;
    QString erroTeste;
    if (!catalogoZonasMesasVazioNoServidor(vazio, erroTeste) || !vazio)
        return true;
    // Lists that could not be read whole are not sent in part: the server
    // would take its store as complete.
    QList<ZonaInfo> zonasLocais;
    QList<MesaInfo> mesasLocais;
    // `erro` is cleared above, so a text here comes only from a failed list read.
    if (!db->listarZonasInfo(zonasLocais, erro) || !db->listarMesasInfo(mesasLocais, erro))
        return false;
    bool todasCriadas = true;
    // The first failure's text is kept, and the loop goes on creating the rest.
    auto registarFalha = [&](const QString &texto) {
        todasCriadas = false;
        if (erro.isEmpty())
            erro = texto;
    };
    // Maps local zone ids to the ids the server gave, so tables point at the server's zones.
    QHash<int, int> idNoServidor;
    for (const ZonaInfo &z : zonasLocais) {
        int novoId = 0;
        QString erroZona;
        if (zonaCriar(z.nome, z.ordem, novoId, erroZona)) {
            idNoServidor.insert(z.id, novoId);
            ++zonas;
        } else {
            registarFalha(erroZona);
        }
    }
    for (const MesaInfo &m : mesasLocais) {
        int novoId = 0;
        QString erroMesa;
        // A table whose zone is absent or failed to be created gets 0, so `corpoMesa` sends it
        // without "zona_id".
        if (mesaCriar(m.nome, m.lugares, idNoServidor.value(m.zonaId, 0), m.ordem, m.multiConta, novoId, erroMesa))
            ++mesas;
        else
            registarFalha(erroMesa);
    }
    return todasCriadas;
}

bool WebSyncClient::enviarPerfilLoja(const QVariantMap &campos, bool &aplicado, QString &erro)
{
    // Only these keys are read from `campos`; any other entry is never sent.
    static const QStringList camposPermitidos = {
        QStringLiteral("nome_fiscal"), QStringLiteral("slogan"), QStringLiteral("nif"),
        QStringLiteral("telefone"),    QStringLiteral("email"),  QStringLiteral("site"),
        QStringLiteral("morada"),      QStringLiteral("localidade"), QStringLiteral("cp"),
        QStringLiteral("pais")};
    aplicado = false;
    if (!configurado()) {
        erro = t(QStringLiteral("sync.erro_nao_configurado"));
        return false;
    }
    QJsonObject corpo;
    for (const QString &chave : camposPermitidos) {
        // Blank values are left out, not sent as empty.
        const QString valor = campos.value(chave).toString().trimmed();
        if (!valor.isEmpty())
            corpo.insert(chave, valor);
    }
    // With nothing to send, no request is made and the call returns true with `aplicado` false.
    if (corpo.isEmpty())
        return true;
    bool ok = false;
    const QByteArray recebido = post(QStringLiteral("/api/sync/enviar_perfil_loja.php"),
                                     QJsonDocument(corpo).toJson(QJsonDocument::Compact), ok, erro, ESPERA_JSON_MS);
    if (!ok)
        return false;
    QJsonObject resposta;
    if (!envelopeAceite(recebido, resposta, erro, t(QStringLiteral("sync.erro_resposta_inesperada"))))
        return false;
    // A missing or non-boolean "aplicado" reads as false.
    aplicado = resposta.value(QStringLiteral("aplicado")).toBool(false);
    return true;
}

bool WebSyncClient::obterHistorico(QJsonObject &resposta, QString &erro, int *totalDocs, int *totalConsultas)
{
    // Counts are zeroed first, so a failure reports 0.
    if (totalDocs)
        *totalDocs = 0;
    if (totalConsultas)
        *totalConsultas = 0;
    if (!ligadoALoja(erro))
        return false;
    bool ok = false;
    // Uses the long wait meant for gathering a store's whole history.
    const QByteArray recebido =
        get(QStringLiteral("/api/sync/restaurar.php?loja_id=%1").arg(lojaId), ok, erro, ESPERA_RESTAURO_MS);
    if (!ok)
        return false;
    if (!envelopeAceite(recebido, resposta, erro, t(QStringLiteral("sync.erro_resposta_inesperada"))))
        return false;
    // Counts are array lengths, 0 when a key is missing.
    if (totalDocs)
        *totalDocs = tamanhoArray(resposta, QStringLiteral("docs"));
    if (totalConsultas)
        *totalConsultas = tamanhoArray(resposta, QStringLiteral("consultas"));
    return true;
}

// The counts describe what the server sent, also when applying it fails.
bool WebSyncClient::restaurarHistorico(QString &erro, int *totalDocs, int *totalConsultas)
{
    QJsonObject resposta;
    // History is applied only after it was fetched whole; the counts are already set if applying
    // then fails.
    return obterHistorico(resposta, erro, totalDocs, totalConsultas) && db->syncAplicarHistorico(resposta, erro);
}

bool WebSyncClient::iniciarNovaSerie(QString &erro, int &serieRevisao)
{
    serieRevisao = 0;
    if (!configurado()) {
        erro = t(QStringLiteral("sync.erro_nao_configurado"));
        return false;
    }
    // Read before the server is asked: a revision that could not be read is
    // no revision 0, and the server starts no series the terminal cannot take.
    QString lida = QStringLiteral("0");
    // With no store, the current revision stays "0".
    if (db && !db->configStr(QStringLiteral("serie_revisao"), QStringLiteral("0"), lida, erro))
        return false;
    bool ok = false;
    const QByteArray recebido = post(QStringLiteral("/api/sync/nova_serie.php"), QByteArray(), ok, erro, ESPERA_JSON_MS);
    if (!ok)
        return false;
    QJsonObject resposta;
    if (!envelopeAceite(recebido, resposta, erro, t(QStringLiteral("sync.erro_resposta_inesperada"))))
        return false;
    // A revision missing or not above the current one would reuse a series
    // letter whose numbers may already exist.
    const qint64 atual = lida.toLongLong();
    const qint64 nova = contagem(resposta, QStringLiteral("serie_revisao"));
    // With a current revision of 3, a reply of 3 fails, 4 passes, and a missing one (-1) fails;
    // values above int's range fail too.
    if (nova <= atual || nova > std::numeric_limits<int>::max()) {
        erro = t(QStringLiteral("sync.erro_serie_revisao_invalida"));
        return false;
    }
    serieRevisao = static_cast<int>(nova);
    return true;
}

QVariantMap WebSyncClient::lojaVaziaNoServidorQml()
{
    bool vazia = false;
    QString nomeLoja;
    QString erro;
    // The flags are inserted even on failure, with their reset values of false and empty.
    QVariantMap r = resultado(lojaVaziaNoServidor(vazia, nomeLoja, erro), erro);
    r.insert(QStringLiteral("vazia"), vazia);
    r.insert(QStringLiteral("nomeLoja"), nomeLoja);
    return r;
}

QVariantMap WebSyncClient::sincronizarAgoraQml()
{
    QString erro;
    const bool ok = sincronizarAgora(erro);
    // On success the error text is left empty.
    return resultado(ok, ok ? QString() : erro);
}

QVariantMap WebSyncClient::restaurarHistoricoQml()
{
    QString erro;
    int docs = 0;
    int consultas = 0;
    // The counts are included even when applying fails, as `restaurarHistorico` sets them before
    // applying.
    QVariantMap r = resultado(restaurarHistorico(erro, &docs, &consultas), erro);
    r.insert(QStringLiteral("totalDocs"), docs);
    r.insert(QStringLiteral("totalConsultas"), consultas);
    return r;
}

QVariantMap WebSyncClient::iniciarNovaSerieQml()
{
    QString erro;
    int revisao = 0;
    // The revision is 0 whenever the call fails.
    QVariantMap r = resultado(iniciarNovaSerie(erro, revisao), erro);
    r.insert(QStringLiteral("serie_revisao"), revisao);
    return r;
}

QVariantMap WebSyncClient::descarregarImagensQml()
{
    QString erro;
    int total = 0;
    // "total" counts the images written, which may be fewer than those referenced.
    QVariantMap r = resultado(descarregarImagens(erro, &total), erro);
    r.insert(QStringLiteral("total"), total);
    return r;
}

QVariantMap WebSyncClient::enviarPerfilLojaQml(const QVariantMap &campos)
{
    bool aplicado = false;
    QString erro;
    // `aplicado` stays false when nothing was sent.
    QVariantMap r = resultado(enviarPerfilLoja(campos, aplicado, erro), erro);
    r.insert(QStringLiteral("aplicado"), aplicado);
    return r;
}

QVariantMap WebSyncClient::enviarZonasMesasSeVazioQml()
{
    int zonas = 0;
    int mesas = 0;
    QString erro;
    // Counts show how many zones and tables were created, also when some failed.
    QVariantMap r = resultado(enviarZonasMesasSeVazio(zonas, mesas, erro), erro);
    r.insert(QStringLiteral("zonasEnviadas"), zonas);
    r.insert(QStringLiteral("mesasEnviadas"), mesas);
    return r;
}

// A server action that succeeded reaches the local tables through a pull;
// the pull's failure is reported without undoing the action's success.
QVariantMap WebSyncClient::resultadoComPull(bool ok, const QString &erro)
{
    QVariantMap r = resultado(ok, erro);
    if (!ok)
        return r;
    QString erroPull;
    // The pull's error is added only when the action left no text of its own.
    if (!receberCatalogo(erroPull) && erro.isEmpty())
        r.insert(QStringLiteral("erro"), erroPull);
    return r;
}

QVariantMap WebSyncClient::zonaCriarQml(const QString &nome, int ordem)
{
    int id = 0;
    QString erro;
    // "id" is 0 whenever the creation failed.
    QVariantMap r = resultadoComPull(zonaCriar(nome, ordem, id, erro), erro);
    r.insert(QStringLiteral("id"), id);
    return r;
}

QVariantMap WebSyncClient::zonaEditarQml(int id, const QString &nome, int ordem, bool ativo)
{
    QString erro;
    const bool ok = zonaEditar(id, nome, ordem, ativo, erro);
    return resultadoComPull(ok, erro);
}

QVariantMap WebSyncClient::zonaApagarQml(int id)
{
    QString erro;
    const bool ok = zonaApagar(id, erro);
    return resultadoComPull(ok, erro);
}

QVariantMap WebSyncClient::mesaCriarQml(const QString &nome, int lugares, int zonaId, int ordem, bool multiConta)
{
    int id = 0;
    QString erro;
    // "id" is 0 whenever the creation failed.
    QVariantMap r = resultadoComPull(mesaCriar(nome, lugares, zonaId, ordem, multiConta, id, erro), erro);
    r.insert(QStringLiteral("id"), id);
    return r;
}

QVariantMap WebSyncClient::mesaEditarQml(int id, const QString &nome, int lugares, int zonaId, int ordem, bool ativo,
                                         bool multiConta)
{
    QString erro;
    const bool ok = mesaEditar(id, nome, lugares, zonaId, ordem, ativo, multiConta, erro);
    return resultadoComPull(ok, erro);
}

QVariantMap WebSyncClient::mesaApagarQml(int id)
{
    QString erro;
    const bool ok = mesaApagar(id, erro);
    return resultadoComPull(ok, erro);
}
