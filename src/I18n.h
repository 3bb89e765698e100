#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

class DatabaseManager;
class QLocale;
class QWidget;

// The text of `chave` in the current language, with ":name" placeholders
// filled from `valores`. A key missing from the dictionary shows as itself.
QString t(const QString &chave, const QMap<QString, QVariant> &valores = {});

// Modal translated questions; true only for the affirmative answer.
bool perguntarSimNao(QWidget *pai, const QString &titulo, const QString &texto, bool simPorOmissao);
bool perguntarOkCancelar(QWidget *pai, const QString &titulo, const QString &texto, bool okPorOmissao);

// The one current language of the process: the shop's at start-up, the
// operator's after each login.
namespace I18n {
// The shop's stored language; `padrao` where the store holds none, or with
// no store. A read that failed changes nothing: false, with the disk's
// reason in `erro`.
bool init(DatabaseManager *db, const QString &padrao, QString &erro);
bool init(DatabaseManager *db, const QString &padrao = QStringLiteral("pt"));
void setOperador(DatabaseManager *db, int operadorId);
void definirIdiomaGlobal(DatabaseManager *db, const QString &codigo);
QString linguaAtual();
// The current language's locale, for names of months and days.
QLocale localeAtual();
QMap<QString, QString> idiomasDisponiveis();
}
