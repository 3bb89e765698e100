/*
 * Keeps one process-wide language code in `g_lingua`, which picks the dictionary `t` reads and the
 * locale `localeAtual` returns. `I18n::init` takes the shop's stored language at start-up.
 * `setOperador` switches to an operator's language, or the shop's when the operator has none.
 * `definirIdiomaGlobal` stores a new shop language and switches to it. Every switch goes through
 * `mudarLingua`, after a check against `idiomasDisponiveis`, so `g_lingua` only ever holds a
 * listed code and the toolkit's translations follow it.
 */
#include "I18n.h"

#include "DatabaseManager.h"
#include "Dialogos.h"
#include "Dicionarios.h"
#include "TraducoesQt.h"

#include <QLocale>
#include <QRegularExpression>

namespace {
// Starts as "pt" so `t` already answers before `init` runs.
QString g_lingua = QStringLiteral("pt");

const QHash<QString, QString> &dicionarioAtivo()
{
    // Any code other than "en" or "nl" reads the Portuguese dictionary.
    if (g_lingua == QLatin1String("en"))
        return Dicionarios::dicionarioEn();
    if (g_lingua == QLatin1String("nl"))
        return Dicionarios::dicionarioNl();
    return Dicionarios::dicionarioPt();
}

// All matches are found first and replaced from the last to the first, so
// text brought in by a value is never searched again.
QString aplicarVars(QString texto, const QMap<QString, QVariant> &valores)
{
    if (valores.isEmpty())
        return texto;
    // The name must start with a letter or underscore, so ":5" is left as typed. With {nome:
    // "Ana"}, "Olá :nome" becomes "Olá Ana". A placeholder whose name is not in `valores` stays as
    // written.
    static const QRegularExpression padrao(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QList<QRegularExpressionMatch> encontros;
    for (auto it = padrao.globalMatch(texto); it.hasNext();)
        encontros.append(it.next());
    // Going from the last match back also keeps each earlier match's start offset valid, since a
    // replacement only shifts the text after it.
    for (auto m = encontros.crbegin(); m != encontros.crend(); ++m) {
        const auto valor = valores.constFind(m->captured(1));
        if (valor != valores.constEnd())
            texto.replace(m->capturedStart(), m->capturedLength(), valor->toString());
    }
    return texto;
}

// Codes are compared exactly: "EN" or " pt" are not available.
QString codigoValido(const QString &codigo)
{
    // Any unlisted code becomes "pt", even when the caller's own default was another language.
    return I18n::idiomasDisponiveis().contains(codigo) ? codigo : QStringLiteral("pt");
}

QString idiomaDaLoja(DatabaseManager *db, const QString &padrao = QStringLiteral("pt"))
{
    return db->configStr(QStringLiteral("idioma"), padrao);
}

// The toolkit's own windows follow the program's language.
void mudarLingua(const QString &codigo)
{
    g_lingua = codigo;
    TraducoesQt::aplicar(codigo);
}
}

QString t(const QString &chave, const QMap<QString, QVariant> &valores)
{
    const auto &dic = dicionarioAtivo();
    const auto it = dic.constFind(chave);
    return aplicarVars(it != dic.constEnd() ? *it : chave, valores);
}

bool perguntarSimNao(QWidget *pai, const QString &titulo, const QString &texto, bool simPorOmissao)
{
    // The button labels are translated at each call, so they follow the language current at that
    // moment.
    return Dialogos::perguntar(pai, titulo, texto, {t(QStringLiteral("app.sim")), QMessageBox::YesRole},
                               {t(QStringLiteral("app.nao")), QMessageBox::NoRole}, simPorOmissao);
}

bool perguntarOkCancelar(QWidget *pai, const QString &titulo, const QString &texto, bool okPorOmissao)
{
    return Dialogos::perguntar(pai, titulo, texto, {t(QStringLiteral("app.ok")), QMessageBox::AcceptRole},
                               {t(QStringLiteral("app.cancelar")), QMessageBox::RejectRole}, okPorOmissao);
}

bool I18n::init(DatabaseManager *db, const QString &padrao, QString &erro)
{
    QString codigo = padrao;
    // Validation comes after the read: a stored "fr" with `padrao` "en" ends as "pt", not "en".
    if (db && !db->configStr(QStringLiteral("idioma"), padrao, codigo, erro))
        return false;
    mudarLingua(codigoValido(codigo));
    return true;
}

bool I18n::init(DatabaseManager *db, const QString &padrao)
{
    QString erro;
    // The failure's reason is dropped; only the boolean reaches the caller.
    return init(db, padrao, erro);
}

void I18n::setOperador(DatabaseManager *db, int operadorId)
{
    if (!db)
        return;
    QString codigo = db->operadorIdioma(operadorId);
    // An empty operator language means the shop's stored one, with "pt" where the shop holds none.
    if (codigo.isEmpty())
        codigo = idiomaDaLoja(db);
    mudarLingua(codigoValido(codigo));
}

// The store's answer is not looked at: a failed store still changes the
// language for this run.
void I18n::definirIdiomaGlobal(DatabaseManager *db, const QString &codigo)
{
    // An unlisted code is refused before anything is written.
    if (!db || !idiomasDisponiveis().contains(codigo))
        return;
    db->configSet(QStringLiteral("idioma"), codigo);
    mudarLingua(codigo);
}

QString I18n::linguaAtual()
{
    return g_lingua;
}

QLocale I18n::localeAtual()
{
    // English uses the United Kingdom locale and Dutch the Netherlands. Everything else, "pt"
    // included, uses Portugal.
    if (g_lingua == QLatin1String("en"))
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    if (g_lingua == QLatin1String("nl"))
        return QLocale(QLocale::Dutch, QLocale::Netherlands);
    return QLocale(QLocale::Portuguese, QLocale::Portugal);
}

QMap<QString, QString> I18n::idiomasDisponiveis()
{
    return {{QStringLiteral("pt"), QStringLiteral("Português")},
            {QStringLiteral("en"), QStringLiteral("English")},
            {QStringLiteral("nl"), QStringLiteral("Nederlands")}};
}
