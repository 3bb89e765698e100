#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <QVariantList>

#include "RegistosCaixa.h"
#include "RegistosSala.h"
#include "RegistosVenda.h"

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
    // Fiscal country module, through the meta-object system only.
    Q_INVOKABLE QVariantMap moduloFiscalInfoQml();
    Q_INVOKABLE QVariantMap definirModuloFiscalQml(const QString &modulo);
    Q_INVOKABLE QString marcaQml();
    Q_INVOKABLE QString moedaQml();
    Q_INVOKABLE QString moedaSufQml();
    Q_INVOKABLE double taxaIvaPorCodigoQml(const QString &codigo);
    Q_INVOKABLE QVariantList categoriasIvaQml();

    // ---- Zones and tables (DatabaseManager.cpp) ----

    // ---- Sections, printers and scales (DatabaseManager.cpp) ----

    // ---- Localisation (DatabaseManager_idioma.cpp) ----

    // ---- Cash register and sales reports (DatabaseManager_caixa.cpp) ----
    // Cash sessions of a terminal: float, withdrawals, expected balance, closing.
    CaixaInfo caixaEstado(int posto);
    int caixaSessaoAbertaId(int posto); // 0 when none, -1 when the query fails
    bool caixaAbrir(int operador_id, double fundo, QString &erro, int posto);
    bool caixaMovimento(int operador_id, const QString &tipo, double valor, const QString &motivo,
                        QString &erro, int posto);
    bool caixaFechar(int operador_id, double saldoContado, bool comContagem, double &esperado,
                     double &diferenca, QString &erro, int posto);
    bool caixaDatasSessao(int sessaoId, QString &abertura, QString &fecho);

    Q_INVOKABLE bool caixaAbertaQml(int posto = 1);
    Q_INVOKABLE QVariantMap caixaEstadoQml(int posto = 1);
    Q_INVOKABLE QVariantMap caixaAbrirQml(int operador_id, double fundo, int posto = 1);
    Q_INVOKABLE QVariantMap caixaFecharQml(int operador_id, double saldoContado, bool comContagem,
                                           int posto = 1);
    Q_INVOKABLE QVariantMap caixaMovimentoQml(int operador_id, const QString &tipo, double valor,
                                              const QString &motivo, int posto = 1);

    // ---- Service floor (DatabaseManager_sala.cpp) ----
    QList<Mesa> mesas();
    QList<Mesa> mesasPorZona(int zonaId);
    QList<Artigo> artigos(bool soAtivos = true);
    QList<Artigo> artigosPorFamilia(int familiaId);
    Q_INVOKABLE QVariantList familias();
    static int casasDecimaisUnidade(const QString &unidade);
    QList<ContaAberta> contasAbertas(int mesaId);
    int abrirConta(int mesaId, int operadorId, const QString &label);
    bool atualizarConta(int contaId, const QList<ItemComanda> &itens, double total);
    bool fecharConta(int contaId);
    Q_INVOKABLE QVariantList mesasQml();
    Q_INVOKABLE QVariantList artigosQml(bool so_ativos = true);
    Q_INVOKABLE int casasDecimaisUnidadeQml(const QString &unidade);
    Q_INVOKABLE QString caminhoImagemQml(const QString &nome);
    Q_INVOKABLE QVariantMap contaAbrirOuCarregarQml(int mesa_id, int operador_id);
    Q_INVOKABLE bool atualizarContaQml(int conta_id, const QVariantList &itens, double total);

    // ---- Checkout and fiscal documents (DatabaseManager_fiscal.cpp) ----
    bool inicializarTabelaFiscal();

    // One row of the tax-authority series register.
    struct SerieAt
    {
        int id = 0;
        QString docType;
        QString docSerie;
        int posto = 1;
        int ano = 0;
        QString codValidacao;
        bool ativa = true;
    };

    // "yySSPP<letters>": year, store, terminal, revision letters. `dia` is the
    // document's date; an invalid date means today.
    QString docSerieAtual(int posto, const QDate &dia = QDate());
    Q_INVOKABLE QString serieLetraAtual();
    // The current series and the highest number per type in docs and consultas.
    Q_INVOKABLE QVariantMap numeracaoLocalInfo(int posto = 1);

    void garantirSeriesAt();
    // The series' validation code; registers an unknown series with the
    // placeholder code. False (with the driver's text) when the lookup fails.
    bool codValidacao(int tipoDoc, const QString &docType, const QString &serie, int posto,
                      int ano, QString &codigo, QString &erro);
    // `ativa` is false only for a registered, deactivated series. False (with
    // the driver's text) when the lookup fails.
    bool serieAtAtiva(int tipoDoc, const QString &serie, int posto, bool &ativa, QString &erro);
    QList<SerieAt> listarSeriesAt();
    bool guardarCodValidacaoSerie(int id, const QString &codValidacao, bool ativa, QString &erro);
    Q_INVOKABLE bool atCredenciaisConfiguradas();
    Q_INVOKABLE QString atUtilizadorConfigurado();
    Q_INVOKABLE QVariantList listarSeriesAtQml();
    Q_INVOKABLE QVariantMap guardarSerieAtQml(int id, const QString &codValidacao, bool ativa);
    Q_INVOKABLE QVariantList presetsNumerarioQml();

    // Records a paid bill as a numbered, chained FS or FR in one transaction,
    // with its lines, payments and stock, consolidating the table's provisional
    // bills and closing its account.
    VendaResult registarVendaReal(int conta_id, const QList<ItemComanda> &itens,
                                  const QList<PagamentoParcela> &pagamentos, int operador_id,
                                  const QList<int> &consulta_ids, const QString &nome_cf,
                                  const QString &contribuinte, const QString &morada,
                                  const QString &cod_postal, const QString &localidade);
    // Records a provisional bill (CM) with its own numbering and chain.
    VendaResult registarConsulta(const QList<ItemComanda> &itens, int mesaId, const QString &mesaNome,
                                 int operadorId, int contaAbertaId);

    int armazemPrincipalId();
    // The components of the item's recipe version valid on `dia`; answers its yield.
    double fichaAtiva(int artigoId, QList<FichaComponente> &componentes, const QDate &dia);
    // One stock movement, all or nothing; empty when applied, else the reason.
    QString stockAplicarMovimento(int artigoId, int armazemId, double qtd, const QString &tipo, qint64 docId,
                                  const QString &docType, const QString &serie, int numero, int operadorId,
                                  const QString &obs);
    // Deducts a sale's lines (recipes by their ingredients); one text per failed movement.
    QStringList baixarStockVenda(const QList<ItemComanda> &itens, qint64 docId, const QString &docType,
                                 const QString &serie, int numero, int operadorId, const QDate &dia);

    // ---- Catalogue and users maintenance (DatabaseManager_catalogo.cpp) ----

    // ---- Synchronisation and data maintenance (DatabaseManager_sync.cpp) ----

private:
    QSqlDatabase m_db;
    QString m_ultimoErro;
    QString m_caminhoFicheiro;
};
