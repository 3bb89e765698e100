#pragma once

#include <QByteArray>
#include <QString>

// Keeps short secrets (passwords) out of the database in the clear. A value is
// enciphered with AES-256-GCM under a random key of this installation that
// lives in its own file (owner-only, 0600), never in the database, so a copy
// of the database or of its backups alone does not give the secret away.
// The context names what the secret is for and is authenticated with it: a
// protected value copied under another name does not open.
// Nothing here logs, and no error text carries the secret.
class CofreSegredos
{
public:
    explicit CofreSegredos(const QString &caminhoChave);

    // Whether a stored value is in the protected form (anything else is taken
    // as a secret stored before protection existed).
    static bool protegido(const QString &valor);

    // Creates the key file on first use.
    bool proteger(const QString &segredo, const QByteArray &contexto, QString &resultado,
                  QString &erro) const;
    // Fails when the key is missing or the value was not made with it.
    bool revelar(const QString &valor, const QByteArray &contexto, QString &segredo,
                 QString &erro) const;

private:
    bool lerChave(QByteArray &chave, QString &erro) const;
    bool criarChave(QString &erro) const;

    QString m_caminhoChave;
};
