#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <QVariantList>

#include "RegistosSync.h"

// The one data-access object: every SQL statement of the program runs on the
// connection it holds. Its operations are grouped by the area that owns them,
// one source file per area (DatabaseManager_<area>.cpp).
class DatabaseManager : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseManager(QObject *parent = nullptr);
    ~DatabaseManager() override;

    // ---- Connection (DatabaseManager.cpp) ----
    bool conectarSqlite(const QString &caminho);
    bool conectar(const QString &servidor, int porta, const QString &utilizador,
                  const QString &password, const QString &nomeBd);
    void desligar();
    bool isConectado() const;
    QString ultimoErro() const;
    bool executar(QSqlQuery &query, const QString &sql);
    void fecharLigacaoAtual();
    QString caminhoFicheiroDb() const;
    // The live connection, for the data layer's own sources and test fixtures.
    QSqlDatabase ligacao() const { return m_db; }

    // ---- Schema, provisioning and migrations (DatabaseManager.cpp) ----

    // ---- Configuration store (DatabaseManager.cpp) ----
    // Values come back as stored (not trimmed); the default applies only to
    // an absent key or a failed read. No cache: every read hits the table.
    Q_INVOKABLE QString configStr(const QString &chave, const QString &padrao = QString()) const;
    // True exactly when the trimmed value is "1".
    Q_INVOKABLE bool configBool(const QString &chave, bool padrao = false) const;
    Q_INVOKABLE bool configSet(const QString &chave, const QString &valor);
    // Any row of docs, cancelled or not, freezes the fiscal module.
    bool existemVendasLocais() const;

    // ---- Login, permissions and users (DatabaseManager.cpp) ----

    // ---- Zones and tables (DatabaseManager.cpp) ----

    // ---- Sections, printers and scales (DatabaseManager.cpp) ----

    // ---- Localisation (DatabaseManager_idioma.cpp) ----
    // The operator's own language code; empty means the shop's language applies.
    QString operadorIdioma(int operadorId);
    Q_INVOKABLE QString tQml(const QString &chave, const QVariantMap &vars = QVariantMap());
    Q_INVOKABLE QString linguaAtualQml();
    Q_INVOKABLE bool definirIdiomaGlobalQml(const QString &codigo);

    // ---- Cash register and sales reports (DatabaseManager_caixa.cpp) ----

    // ---- Service floor (DatabaseManager_sala.cpp) ----

    // ---- Checkout and fiscal documents (DatabaseManager_fiscal.cpp) ----
    bool inicializarTabelaFiscal();

    // ---- Catalogue and users maintenance (DatabaseManager_catalogo.cpp) ----

    // ---- Synchronisation and data maintenance (DatabaseManager_sync.cpp) ----
    SyncPendentes syncContarPendentes();
    Q_INVOKABLE QVariantMap syncContarPendentesQml();

private:
    QSqlDatabase m_db;
    QString m_ultimoErro;
    QString m_caminhoFicheiro;
};
