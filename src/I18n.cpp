#include "I18n.h"

#include "Dicionarios.h"

#include <QRegularExpression>

namespace {
QString g_lingua = QStringLiteral("pt");

const QHash<QString, QString> &dicionarioAtivo()
{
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
    static const QRegularExpression padrao(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QList<QRegularExpressionMatch> encontros;
    for (auto it = padrao.globalMatch(texto); it.hasNext();)
        encontros.append(it.next());
    for (auto m = encontros.crbegin(); m != encontros.crend(); ++m) {
        const auto valor = valores.constFind(m->captured(1));
        if (valor != valores.constEnd())
            texto.replace(m->capturedStart(), m->capturedLength(), valor->toString());
    }
    return texto;
}
}

QString t(const QString &chave, const QMap<QString, QVariant> &valores)
{
    const auto &dic = dicionarioAtivo();
    const auto it = dic.constFind(chave);
    return aplicarVars(it != dic.constEnd() ? *it : chave, valores);
}

QString I18n::linguaAtual()
{
    return g_lingua;
}
