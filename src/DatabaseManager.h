#pragma once

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVariantList>

#include "RegistosCaixa.h"
#include "RegistosCatalogo.h"
#include "RegistosDispositivos.h"
#include "RegistosGestao.h"
#include "RegistosOperadores.h"
#include "RegistosSala.h"
#include "RegistosSync.h"
#include "RegistosVenda.h"

#include <memory>

class QSqlError;

class ConsultasPreparadas;

// The one data-access object: every SQL statement of the program runs on the
// connection it holds. Its operations are grouped by the area that owns them,
// one source file per area (DatabaseManager_<area>.cpp).
class QJsonObject;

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
    // After the rows of `query`: whether they were read to the end; a row
    // SQLite could not read ends the loop as the last one does, so its
    // error fills `erro`.
    bool leituraAteAoFim(const QSqlQuery &query, QString &erro);
    bool lerOperador(QSqlQuery &q, const QString &sql, int operadorId, QString &erro);
    void fecharLigacaoAtual();
    QString caminhoFicheiroDb() const;
    // A save or delete of an id that matches no row reports this, in the
    // current language.
    static QString erroRegistoNaoEncontrado();
    // The live connection, for the data layer's own sources and test fixtures.
    QSqlDatabase ligacao() const { return m_db; }

    // ---- Schema, provisioning and migrations (DatabaseManager.cpp) ----
    // The number of the newest migration this program knows.
    static int versaoEsquema();

    // ---- Configuration store (DatabaseManager.cpp) ----
    // Values come back as stored (not trimmed); the default applies only to
    // an absent key or a failed read. No cache: every read hits the table.
    Q_INVOKABLE QString configStr(const QString &chave, const QString &padrao = QString()) const;
    // True exactly when the trimmed value is "1".
    Q_INVOKABLE bool configBool(const QString &chave, bool padrao = false) const;
    // The same, saying whether they read: `valor` is the default only for an
    // absent key; a failed read fills `erro` and returns false.
    bool configStr(const QString &chave, const QString &padrao, QString &valor, QString &erro) const;
    bool configBool(const QString &chave, bool padrao, bool &valor, QString &erro) const;
    // The stored values of `chaves`, read in one statement; a key absent from
    // the store is absent from `valores`. A failed read fills `erro` and
    // returns false, `valores` then empty.
    bool configLer(const QStringList &chaves, QHash<QString, QString> &valores, QString &erro) const;
    Q_INVOKABLE bool configSet(const QString &chave, const QString &valor);
    // The same, with the reason of a refused write as the operator reads it
    // (a full or failing disk named as such) in `erro`.
    bool configSet(const QString &chave, const QString &valor, QString &erro);
    // Any row of docs, cancelled or not, freezes the fiscal module. The plain
    // form answers yes when the count fails, so an unreadable store never
    // unfreezes the module; a caller that refuses or chooses on the answer
    // uses the one that says whether it read.
    bool existemVendasLocais() const;
    bool existemVendasLocais(bool &existem, QString &erro) const;

    // ---- Login, permissions and users (DatabaseManager.cpp) ----
    // Fiscal country module, through the meta-object system only.
    Q_INVOKABLE QVariantMap moduloFiscalInfoQml();
    Q_INVOKABLE QVariantMap definirModuloFiscalQml(const QString &modulo);
    Q_INVOKABLE QString marcaQml();
    Q_INVOKABLE QString moedaQml();
    Q_INVOKABLE QString moedaSufQml();
    Q_INVOKABLE double taxaIvaPorCodigoQml(const QString &codigo);
    Q_INVOKABLE QVariantList categoriasIvaQml();

    // Login and rights. Every check fails closed: no operator, an unknown
    // operator or a failed lookup is refused.
    bool autenticar(const QString &pin, int &operadorId, QString &operadorNome);
    // The same saying why it refused: `erro` holds the failure text when the
    // PIN could not be looked up, and stays empty for a PIN that logs nobody in.
    bool autenticar(const QString &pin, int &operadorId, QString &operadorNome, QString &erro);
    // Whether an operator named by another login path (a fingerprint reader)
    // may use the terminal now: active and allowed on it.
    bool operadorPodeEntrar(int operadorId, QString &operadorNome);
    Q_INVOKABLE QVariantMap autenticarQml(const QString &pin);
    bool operadorEhSuperUser(int operadorId);
    // As above; `erro` holds the failure text when the flag could not be read
    // (refused all the same), empty when the operator simply is not one.
    bool operadorEhSuperUser(int operadorId, QString &erro);
    Q_INVOKABLE bool operadorPodeGerirUtilizadores(int operadorId);
    bool operadorPodeGerirUtilizadores(int operadorId, QString &erro);
    Q_INVOKABLE bool operadorPodePermissao(int operadorId, const QString &chave);
    // The same check saying why it refused: `erro` holds the failure text when
    // the rights could not be read (refused all the same), and stays empty
    // when the operator simply lacks the right.
    bool operadorPodePermissao(int operadorId, const QString &chave, QString &erro);

    // Users. Listings never carry a PIN.
    QList<UtilizadorGestao> listarUtilizadoresInfo();
    // The same saying whether every row was read: false, with the failure
    // text, when the list could not be read whole.
    bool listarUtilizadoresInfo(QList<UtilizadorGestao> &lista, QString &erro);
    bool gestaoSalvarUtilizador(const UtilizadorGestao &u, QString &erro);
    bool gestaoEliminarUtilizador(int id, QString &erro);
    Q_INVOKABLE QVariantList listarUtilizadoresQml();
    Q_INVOKABLE QVariantMap gestaoSalvarUtilizadorQml(int id, const QString &nome, const QString &email,
                                                      const QString &pinCode, const QString &idioma,
                                                      bool ativo, bool usaPos, bool gestorPos,
                                                      bool superUser, const QString &papel);
    Q_INVOKABLE QVariantMap gestaoEliminarUtilizadorQml(int id);

    // ---- Zones and tables (DatabaseManager.cpp) ----
    QList<ZonaInfo> listarZonasInfo();
    QList<MesaInfo> listarMesasInfo();
    // The same, saying whether every row was read: an empty list is "none"
    // only when they return true; a failure fills `erro` with the disk's text.
    bool listarZonasInfo(QList<ZonaInfo> &lista, QString &erro);
    bool listarMesasInfo(QList<MesaInfo> &lista, QString &erro);
    // First run only: replaces every zone and every table without an open account.
    bool configurarZonasMesasIniciais(const QList<std::pair<QString, int>> &zonas, QString &erro);
    // The first-run wizard's whole answer in one transaction: the language,
    // the fiscal module (empty, or documents already issued: the stored one
    // stays), the administrator (a user's id updates that user, 0 adds one),
    // the zones and tables, and the set-up mark. All of it or nothing; a
    // refusal says which part refused it in `falhou`.
    enum class ParteArranque { Configuracao, Administrador, Zonas };
    bool concluirPrimeiroArranque(const QString &idioma, const QString &modulo, const UtilizadorGestao &administrador,
                                  const QList<std::pair<QString, int>> &zonas, ParteArranque &falhou, QString &erro);
    Q_INVOKABLE QVariantList listarZonasInfoQml();
    Q_INVOKABLE QVariantList listarMesasInfoQml();
    Q_INVOKABLE QVariantMap configurarZonasMesasIniciaisQml(const QVariantList &zonas);

    // ---- Sections, printers and scales (DatabaseManager.cpp) ----
    QList<SeccaoInfo> listarSeccoesInfo();
    // The same read, telling a failed read (a row past the first too) apart
    // from no sections.
    bool listarSeccoesInfo(QList<SeccaoInfo> &seccoes, QString &erro);
    bool gestaoSalvarSeccao(int id, const QString &nome, int impressora_id, int ordem, bool ativo,
                            QString &erro);
    // The deletes below are refused, false, with `erro` saying why: a rule of
    // the store's own (a trigger) by the record's sentence, any other failure
    // by which record was not deleted and the failure's text.
    bool gestaoEliminarSeccao(int id, QString &erro);
    QList<ImpressoraInfo> listarImpressorasInfo();
    // The same reads, telling a failed read (a row past the first too) apart
    // from none; the plain forms are for lists that only show.
    bool listarImpressorasInfo(QList<ImpressoraInfo> &impressoras, QString &erro);
    bool gestaoSalvarImpressora(int id, const QString &nome, const QString &tipo, const QString &destino,
                                int ordem, bool ativo, bool porDefeito, QString &erro);
    bool gestaoEliminarImpressora(int id, QString &erro);
    QList<BalancaInfo> listarBalancasInfo();
    bool listarBalancasInfo(QList<BalancaInfo> &balancas, QString &erro);
    bool gestaoSalvarBalanca(int id, const QString &nome, const QString &tipo, const QString &destino,
                             const QString &protocolo, const QString &modelo, int ordem, bool ativo,
                             QString &erro);
    bool gestaoEliminarBalanca(int id, QString &erro);

    Q_INVOKABLE QVariantList listarSeccoesInfoQml();
    Q_INVOKABLE QVariantMap gestaoSalvarSeccaoQml(int id, const QString &nome, int impressora_id, int ordem,
                                                  bool ativo);
    Q_INVOKABLE bool gestaoEliminarSeccaoQml(int id);
    Q_INVOKABLE QVariantList listarImpressorasInfoQml();
    Q_INVOKABLE QVariantMap gestaoSalvarImpressoraQml(int id, const QString &nome, const QString &tipo,
                                                      const QString &destino, int ordem, bool ativo,
                                                      bool porDefeito);
    Q_INVOKABLE bool gestaoEliminarImpressoraQml(int id);
    Q_INVOKABLE QVariantList listarBalancasInfoQml();
    Q_INVOKABLE QVariantMap gestaoSalvarBalancaQml(int id, const QString &nome, const QString &tipo,
                                                   const QString &destino, const QString &protocolo,
                                                   const QString &modelo, int ordem, bool ativo);
    Q_INVOKABLE bool gestaoEliminarBalancaQml(int id);
    Q_INVOKABLE QVariantMap lerPesoBalancaQml(const QString &destino, const QString &protocolo);
    Q_INVOKABLE QVariantMap testarImpressoraQml(const QString &destino);

    // ---- Localisation (DatabaseManager_idioma.cpp) ----
    // The operator's own language code; empty means the shop's language applies.
    QString operadorIdioma(int operadorId);
    Q_INVOKABLE QString tQml(const QString &chave, const QVariantMap &vars = QVariantMap());
    Q_INVOKABLE QString linguaAtualQml();
    Q_INVOKABLE bool definirIdiomaGlobalQml(const QString &codigo);

    // ---- Cash register and sales reports (DatabaseManager_caixa.cpp) ----
    // Cash sessions of a terminal: float, withdrawals, expected balance, closing.
    CaixaInfo caixaEstado(int posto);
    int caixaSessaoAbertaId(int posto); // 0 when none, -1 when the query fails
    // The same saying whether it read: `id` 0 when no session is open.
    bool caixaSessaoAbertaId(int posto, int &id, QString &erro);
    // A write whose commit failed answers as the store then holds it, read on
    // a connection of its own: true when it stands all the same; false with
    // `incerto` (when given) set when that could not be read.
    bool caixaAbrir(int operador_id, double fundo, QString &erro, int posto, bool *incerto = nullptr);
    bool caixaMovimento(int operador_id, const QString &tipo, double valor, const QString &motivo,
                        QString &erro, int posto, bool *incerto = nullptr);
    bool caixaFechar(int operador_id, double saldoContado, bool comContagem, double &esperado,
                     double &diferenca, QString &erro, int posto, bool *incerto = nullptr);
    // False when the row is absent (`erro` empty) or could not be read (the disk's text).
    bool caixaDatasSessao(int sessaoId, QString &abertura, QString &fecho, QString &erro);

    Q_INVOKABLE bool caixaAbertaQml(int posto = 1);
    Q_INVOKABLE QVariantMap caixaEstadoQml(int posto = 1);
    Q_INVOKABLE QVariantMap caixaAbrirQml(int operador_id, double fundo, int posto = 1);
    Q_INVOKABLE QVariantMap caixaFecharQml(int operador_id, double saldoContado, bool comContagem,
                                           int posto = 1);
    Q_INVOKABLE QVariantMap caixaMovimentoQml(int operador_id, const QString &tipo, double valor,
                                              const QString &motivo, int posto = 1);

    // What a session's period holds, for the closing receipt.
    bool caixaResumoFecho(int sessaoId, int posto, CaixaResumoFecho &resumo, QString &erro);
    Q_INVOKABLE QVariantMap prepararCaixaReciboAberturaQml(int sessaoId, const QString &operadorNome,
                                                           double fundo);
    Q_INVOKABLE QVariantMap prepararCaixaReciboMovimentoQml(int sessaoId, const QString &tipo,
                                                            const QString &operadorNome, double valor,
                                                            const QString &motivo, double saldoApos);
    Q_INVOKABLE QVariantMap prepararCaixaReciboFechoQml(int sessaoId, const QString &abertaPor,
                                                        const QString &fechadaPor, double saldoEsperado,
                                                        bool comContagem, double saldoContado,
                                                        double diferenca, int posto = 1);

    // Sales reports of whole days ("yyyy-MM-dd", both included); a malformed or
    // reversed period reports nothing.
    RelatorioVendas relatorioVendas(const QString &de, const QString &ate, int posto = 1);
    // The same saying whether every statement and row was read: false with
    // the failure in `erro`, `relatorio` then holding what was read, to show.
    bool relatorioVendas(const QString &de, const QString &ate, int posto, RelatorioVendas &relatorio, QString &erro);
    // One report per day with sales, in date order.
    QList<RelatorioVendas> relatorioVendasDiario(const QString &de, const QString &ate, int posto = 1);
    bool relatorioVendasDiario(const QString &de, const QString &ate, int posto, QList<RelatorioVendas> &relatorios,
                               QString &erro);
    Q_INVOKABLE QVariantMap relatorioVendasQml(const QString &de, const QString &ate, int posto = 1);
    // One map per day with sales, each with its "data".
    Q_INVOKABLE QVariantList relatorioVendasDiarioQml(const QString &de, const QString &ate, int posto = 1);
    Q_INVOKABLE QVariantMap imprimirTextoQml(const QString &destino, const QString &texto);

    // ---- Service floor (DatabaseManager_sala.cpp) ----
    QList<Mesa> mesas();
    // The same read, telling a failed read apart from a floor without tables.
    bool mesas(QList<Mesa> &lista, QString &erro);
    QList<Mesa> mesasPorZona(int zonaId);
    QList<Artigo> artigos(bool soAtivos = true);
    // The same read, telling a failed read apart from an empty catalogue.
    bool artigos(bool soAtivos, QList<Artigo> &lista, QString &erro);
    QList<Artigo> artigosPorFamilia(int familiaId);
    Q_INVOKABLE QVariantList familias();
    bool familias(QVariantList &lista, QString &erro);
    static int casasDecimaisUnidade(const QString &unidade);
    QList<ContaAberta> contasAbertas(int mesaId);
    // The same read, telling a failed read apart from a table without accounts.
    bool contasAbertas(int mesaId, QList<ContaAberta> &contas, QString &erro);
    int abrirConta(int mesaId, int operadorId, const QString &label);
    bool atualizarConta(int contaId, const QList<ItemComanda> &itens, double total);
    bool fecharConta(int contaId);
    Q_INVOKABLE QVariantList mesasQml();
    Q_INVOKABLE QVariantList artigosQml(bool so_ativos = true);
    Q_INVOKABLE int casasDecimaisUnidadeQml(const QString &unidade);
    Q_INVOKABLE QString caminhoImagemQml(const QString &nome);
    Q_INVOKABLE QVariantMap contaAbrirOuCarregarQml(int mesa_id, int operador_id);
    Q_INVOKABLE bool atualizarContaQml(int conta_id, const QVariantList &itens, double total);
    QMap<int, ArtigoSeccaoInfo> mapaArtigoSeccao();
    // The same reads, telling a failed read apart from no routes, nothing sent.
    bool mapaArtigoSeccao(QMap<int, ArtigoSeccaoInfo> &mapa, QString &erro);
    // artigos(true) and mapaArtigoSeccao() in one statement, as the order
    // screen reads them at every table: the same lists.
    bool artigosComRotas(QList<Artigo> &lista, QMap<int, ArtigoSeccaoInfo> &rotas, QString &erro);
    QMap<int, double> comandaEnviadaObter(int mesaId);
    bool comandaEnviadaObter(int mesaId, QMap<int, double> &mapa, QString &erro);
    bool comandaEnviadaGravar(int mesaId, const QMap<int, double> &qtdPorArtigo);
    Q_INVOKABLE void comandaEnviadaLimpar(int mesaId);
    bool registarAnulacaoPedido(int mesaId, const QString &mesaNome, const QList<AnulacaoItem> &itens,
                                int operadorId, QString &erro);
    // The sent record and the cancellations of one sending stand or fall together.
    bool registarEnvioProducao(int mesaId, const QString &mesaNome, const QMap<int, double> &qtdPorArtigo,
                               const QList<AnulacaoItem> &anulacoes, int operadorId, QString &erro);
    Q_INVOKABLE QVariantMap enviarComandaSeccaoQml(int mesa_id, const QString &mesa_nome, int operador_id,
                                                   const QString &operador_nome, const QVariantList &itens);
    Q_INVOKABLE QVariantMap enviarComandaBalcaoQml(const QString &mesa_nome, const QString &operador_nome,
                                                   const QVariantList &itens);

    // ---- Checkout and fiscal documents (DatabaseManager_fiscal.cpp) ----
    bool inicializarTabelaFiscal();

    // Legacy document-number table (lumtor_qt_documentos), kept on a
    // non-SQLite connection only; on SQLite the table does not exist and these
    // answer their failure values.
    struct DocFiscalAnterior
    {
        QString dataDoc;
        QString hash;
    };
    // MAX(numero) + 1 of the type and series; 1 when the query fails.
    int proximoNumeroDoc(const QString &tipo, const QString &serie);
    // A `contaId` below 1 is stored as NULL. On failure the driver's text is
    // the last error.
    bool registarDocumento(const QString &tipo, const QString &serie, int numero,
                           const QString &dataDoc, const QString &horaDoc, double total,
                           const QString &hash, int contaId);
    // Date and hash of the highest-numbered row; both empty when there is none.
    DocFiscalAnterior docAnterior(const QString &tipo, const QString &serie);

    // Validation codes and active flags of the series register, all rows in
    // one transaction: one failing row leaves every row as it was.
    struct SerieAt;
    bool guardarSeriesAt(const QList<SerieAt> &series, QString &erro);

    // The tax-authority test certificate: its file, its password and the
    // authority's public key, stored together or not at all. The password is
    // kept protected (CofreSegredos) and never appears in an error text.
    bool guardarCertificadoAt(const QString &caminhoPfx, const QString &passwordPfx,
                              const QString &caminhoChavePublica, QString &erro);
    // The certificate password in clear, for the service client only. A value
    // stored in the clear by an older version is protected on this read.
    bool passwordCertificadoAt(QString &password, QString &erro);
    // The installation's secret key: a folder "chaves" beside the data folder,
    // so that neither the database, nor its backups (in the data folder), nor
    // a copy of the data folder carry the key with the values it protects.
    QString caminhoChaveSegredos() const;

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
    // The same, from settings that were read: false, with the disk's text,
    // when the shop or the revision could not be read.
    bool docSerieAtual(int posto, const QDate &dia, QString &serie, QString &erro);
    Q_INVOKABLE QString serieLetraAtual();
    // The series letter of a revision.
    static QString serieLetra(int revisao);
    // The current series and the highest number per type in docs and consultas.
    Q_INVOKABLE QVariantMap numeracaoLocalInfo(int posto = 1);
    // The same, saying whether it read: a series or a highest number that
    // could not be read fills `erro` and returns false, never a lower number.
    bool numeracaoLocalInfo(int posto, QVariantMap &info, QString &erro);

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

    // A stored sale rebuilt for a second copy: its lines, its label for the
    // receipt's table name and its payment parts. Every call raises the
    // document's reprint counter.
    VendaResult prepararReimpressao(int docId, QList<ItemComanda> &itens, QString &mesaNome, QString &erro);
    // The document writers for the meta-object system: lists of maps in, the
    // result spelled out as a map.
    Q_INVOKABLE QVariantMap registarVendaRealQml(int conta_id, const QVariantList &itens,
                                                 const QVariantList &pagamentos, int operador_id,
                                                 const QVariantList &consulta_ids = QVariantList(),
                                                 const QString &nome_cf = QStringLiteral("Consumidor Final"),
                                                 const QString &contribuinte = QString(),
                                                 const QString &morada = QString(),
                                                 const QString &cod_postal = QString(),
                                                 const QString &localidade = QString());
    Q_INVOKABLE QVariantMap registarConsultaQml(int mesa_id, const QString &mesa_nome, int operador_id,
                                                const QVariantList &itens, int conta_aberta_id = 0);
    Q_INVOKABLE QVariantMap prepararReimpressaoQml(int doc_id);
    // The receipt's content as plain values, QR code as a PNG data address.
    Q_INVOKABLE QVariantMap prepararReciboQml(const QString &mesa_nome, const QString &operador_nome,
                                              const QVariantList &itens, const QVariantList &pagamentos,
                                              const QVariantMap &venda);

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
    // Items that are not deleted, by family name then description.
    QList<ArtigoGestao> gestaoArtigos();
    // The same reads, telling a failed read (a row past the first too) apart
    // from an empty list; the plain forms are for lists that only show.
    bool gestaoArtigos(QList<ArtigoGestao> &lista, QString &erro);
    // The largest whole-number item code + 1, deleted items included.
    int proximoCodigoArtigo();
    bool proximoCodigoArtigo(int &codigo, QString &erro);
    QList<FamiliaGestao> gestaoFamilias();
    bool gestaoFamilias(QList<FamiliaGestao> &lista, QString &erro);
    QList<std::pair<int, QString>> familiasSimples();
    bool familiasSimples(QList<std::pair<int, QString>> &lista, QString &erro);
    // Saves refuse a blank description or name; an update of an id that
    // matches no row fails. A delete of an item only marks it deleted. The
    // deletes give why they were refused as the sections' delete does.
    bool gestaoSalvarArtigo(const ArtigoGestao &a, QString &erro);
    bool gestaoEliminarArtigo(int id, QString &erro);
    bool gestaoSalvarFamilia(int id, const QString &nome, const QString &cor, const QString &img, QString &erro);
    bool gestaoEliminarFamilia(int id, QString &erro);
    // Every kitchen comment, by its text; empty when the read fails.
    QList<ComentarioGestao> gestaoComentarios();
    // The same read, telling a failed read apart from no comments.
    bool gestaoComentarios(QList<ComentarioGestao> &lista, QString &erro);
    bool gestaoSalvarComentario(int id, const QString &descricao, QString &erro);
    bool gestaoEliminarComentario(int id, QString &erro);

    Q_INVOKABLE QVariantList gestaoArtigosQml();
    Q_INVOKABLE QVariantList gestaoFamiliasQml();
    Q_INVOKABLE QVariantList familiasSimplesQml();
    Q_INVOKABLE QString proximoCodigoArtigoQml();
    Q_INVOKABLE QVariantMap gestaoSalvarArtigoQml(const QVariantMap &dados);
    Q_INVOKABLE bool gestaoEliminarArtigoQml(int id);
    Q_INVOKABLE QVariantMap gestaoSalvarFamiliaQml(int id, const QString &nome, const QString &cor);
    Q_INVOKABLE bool gestaoEliminarFamiliaQml(int id);
    Q_INVOKABLE QVariantList gestaoComentariosQml();
    Q_INVOKABLE QVariantMap gestaoSalvarComentarioQml(int id, const QString &descricao);
    Q_INVOKABLE bool gestaoEliminarComentarioQml(int id);
    Q_INVOKABLE QVariantList taxasIvaQml();

    // ---- Management back office (DatabaseManager_gestao.cpp) ----
    // Reads only; a failed statement leaves its figure at 0 or its list empty.
    GestaoStats gestaoEstatisticas();
    Q_INVOKABLE QVariantMap gestaoEstatisticasQml();
    // The documents of one day ("yyyy-MM-dd"), voided ones included, at most
    // 200, newest first.
    QList<DocGestao> gestaoDocumentos(const QString &data);
    Q_INVOKABLE QVariantList gestaoDocumentosQml(const QString &data);
    // The sold lines of a document, in order.
    QList<DocLinhaGestao> gestaoLinhasDoc(int docId);
    Q_INVOKABLE QVariantList gestaoLinhasDocQml(int docId);

    // ---- Synchronisation and data maintenance (DatabaseManager_sync.cpp) ----
    // Exact counts of the rows waiting to be sent.
    SyncPendentes syncContarPendentes();
    // The same, saying whether every count was read; false with the disk's
    // text in `erro` otherwise, so a caller that acts never takes 0 for none.
    bool syncContarPendentes(SyncPendentes &pendentes, QString &erro);
    // Whether any row waits to be sent, without counting: the header asks it
    // every second. True also when the question cannot be answered.
    bool syncHaPendentes();
    Q_INVOKABLE QVariantMap syncContarPendentesQml();
    // The push request without "loja_id": at most `limite` rows per table. A
    // document or provisional bill whose lines cannot be read ends its batch
    // before it; `erro` then says which one. A cursor or a table that could
    // not be read gives an empty request, with the disk's text in `erro`.
    QJsonObject syncRecolherPendentes(int limite, QString *erro = nullptr);
    // Records a push the server accepted: cursors move to the largest id sent,
    // and a catalogue row loses its flag only while it still holds what was sent.
    // One transaction: false with the disk's text, nothing recorded, when any
    // of it could not be read or written (the rows then go again).
    bool syncConfirmarEnvio(const QJsonObject &pedido, QString &erro);
    // Stops the push for `motivo` ("numeracao"): the flag and its reason are
    // one write, so the store never holds a reason without its block.
    // A commit that failed answers as the store then holds the block, read
    // on a connection of its own; `incerto` as for the till's writes.
    bool syncBloquear(const QString &motivo, QString &erro, bool *incerto = nullptr);
    // Applies a pulled catalogue in one transaction; on failure nothing of it remains.
    bool syncAplicarCatalogo(const QJsonObject &resposta, QString &erro);
    // Image names of items and families, false with `erro` when they could not
    // all be read; rows whose image waits for its upload, false with `erro`
    // when they could not all be read.
    bool imagensReferenciadas(QStringList &nomes, QString &erro);
    bool artigosComImagemLocalPendente(QList<QPair<int, QString>> &linhas, QString &erro);
    bool familiasComImagemLocalPendente(QList<QPair<int, QString>> &linhas, QString &erro);
    // The server's names of uploaded images (row id, name), in one
    // transaction; each row is also marked pending, so the server learns it.
    // False with the disk's text, nothing recorded, when any could not be written.
    bool registarImagensEnviadas(const QList<QPair<int, QString>> &artigos,
                                 const QList<QPair<int, QString>> &familias, QString &erro);

    // ---- Data maintenance: status views, history restore, wipes (DatabaseManager_sync.cpp) ----
    // The newest documents, each marked sent once the server's cursor has passed it.
    QList<DocSyncGestao> gestaoDocumentosSync(int limite);
    // Row counts of fifteen local tables in a fixed order; a failed count reads 0.
    QList<SyncTabelaInfo> syncResumoTabelas();
    // The pending and the table counts as the synchronisation page shows them,
    // each table counted once.
    SyncContagens syncContagens();
    Q_INVOKABLE QVariantList syncResumoTabelasQml();

    // Writes a store's history as the central server sends it, all or nothing;
    // rows already held (same uid) are not written twice. Refused, with
    // nothing written, while a document, bill, cash session or movement made
    // here waits to be sent: the cursors the restore raises would pass it;
    // and, naming the disk, when a row held here or a cursor could not be read.
    bool syncAplicarHistorico(const QJsonObject &resposta, QString &erro);

    // ---- Backups and restore (DatabaseManager_copias.cpp) ----
    // Backups are whole copies made by SQLite (CopiaBaseDados) and checked
    // before they take their name; they never overwrite a file and are
    // readable by the owner only. Each runs to its end before it returns,
    // with no event handled meanwhile.
    bool fazerBackupAntesDeTrocarLoja(QString &caminhoBackup, QString &erro);
    bool fazerBackupManual(const QString &nome, QString &caminhoBackup, QString &erro);
    // Puts a checked copy of a backup, already blocked, in the store: its
    // content replaced by SQLite under the store's lock, after an automatic
    // backup of it made under the same lock; the file itself stays, and so
    // does the connection. A backup of a newer program is refused before
    // anything is copied, and a store another program holds before anything
    // is written. No event is handled until it returns.
    bool reporBackup(const QString &caminhoBackup, QString &erro);
    // The last restore failed where the store may hold the backup or what it
    // had: the terminal sells nothing until it starts again and reads it.
    bool reposicaoIncerta() const { return m_reposicaoIncerta; }
    Q_INVOKABLE QVariantMap fazerBackupManualQml(const QString &nome);
    Q_INVOKABLE QVariantList listarBackupsQml();
    Q_INVOKABLE QVariantMap reporBackupQml(const QString &caminhoBackup);

    // Wipes of local data, each in one transaction (DatabaseManager_sync.cpp).
    bool limparTudoParaTrocaDeLoja(QString &erro);
    bool limparMovimentosLocais(QString &erro);
    Q_INVOKABLE QVariantMap limparMovimentosLocaisQml(int operadorId);
    Q_INVOKABLE QVariantMap limparParaRestaurarHistoricoQml();
    Q_INVOKABLE QVariantMap desbloquearSincronismoQml(int operadorId);
    Q_INVOKABLE QVariantMap desbloquearComResetQml(int operadorId);

    // Wipes the store's data and writes the history of the server's reply in
    // one transaction; the shop identity held now is kept.
    bool substituirPorHistorico(const QJsonObject &resposta, QString &erro);
    // Local data can follow the terminal to another store only when no
    // document or movement of the old store waits to be sent.
    bool manterDadosLocaisPermitido(QString &erro);

    // A store configuration file: read and checked, then written.
    enum class LeituraConfigLoja { Lida, ErroLer, ErroJson, ErroCampos };
    static LeituraConfigLoja lerConfigLoja(const QString &caminho, ConfigLojaFicheiro &config);
    // The ten optional company keys, in their fixed order.
    static const QStringList &camposEmpresaOpcionais();
    // The link, the name and, unless local data are kept, the module (while
    // no sale exists) and the company keys: all written or none. With
    // `limparLoja` the store's local data are wiped in the same write, so a
    // refused link leaves the old store's data where they were.
    bool gravarConfigLoja(const ConfigLojaFicheiro &config, bool manterDadosLocais, QString &erro,
                          bool limparLoja = false);
    // Links the terminal to the store of a configuration file; a change of
    // store is only reported until the caller forces it.
    Q_INVOKABLE QVariantMap importarConfigJsonQml(const QString &caminhoOuUrl, bool forcarTroca = false,
                                                  bool manterDadosLocais = false);

private:
    // The schema of the SQLite store open on `db` brought up to date, and a
    // store that was not just provisioned marked as set up.
    static void atualizarEsquema(const QSqlDatabase &db, bool provisionou);
    // The connection at work again after the store was locked by another of
    // this program's: back in write-ahead logging once it can.
    void retomarLigacao(bool conteudoNovo);
    // The document writers' statements, prepared once per connection
    // (DatabaseManager_fiscal.cpp); dropped before the connection closes.
    ConsultasPreparadas &preparadas();
    void prepararEscritores();
    void largarPreparadas();
    // The one delete of the management screens (DatabaseManager.cpp): `sql`
    // takes the id; `eliminado` answers whether the row with that id is
    // deleted. `recusa` is the record's sentence for a refusal by a rule of
    // the store, `naoEliminado` the one that leads any other failure.
    bool eliminarRegisto(const QString &sql, const QString &eliminado, int id, const char *recusa,
                         const char *naoEliminado, QString &erro);
    // The items' statement `sql` read through Qt's layer, on a connection
    // that is not SQLite (DatabaseManager_sala.cpp).
    bool artigosPelaCamadaQt(const QString &sql, QList<Artigo> &lista, QString &erro);
    bool mapaArtigoSeccaoPelaCamadaQt(const QString &sql, QMap<int, ArtigoSeccaoInfo> &mapa, QString &erro);

    std::unique_ptr<ConsultasPreparadas> m_preparadas;
    QSqlDatabase m_db;
    QString m_ultimoErro;
    QString m_caminhoFicheiro;
    bool m_reposicaoIncerta = false;
};

// ---- File helpers shared by the data layer's sources (DatabaseManager.cpp) ----
// Owner-only modes on a database file and its "-wal" and "-shm" companions.
void restringirPermissoes(const QString &caminho);
// Why SQLite would not read a file as a store: its words (for a check that
// answered problems, the first of them under the check's name), the result
// code of the statement that failed (0 when a check answered), and the
// check that answered problems with every line it answered.
struct LeituraRecusada
{
    QString texto;
    int codigo = 0;
    QString verificacao;
    QStringList linhas;
};
// False, with SQLite's answer to the statement `q` that failed.
bool db_leituraRecusada(const QSqlQuery &q, LeituraRecusada &porque);
// Whether SQLite can read the file's schema and its configuration table.
bool db_ficheiroLegivel(const QSqlDatabase &db, LeituraRecusada &porque);
// SQLite's own text of a failed statement, without the driver's words that
// QSqlError::text() runs into it.
QString textoSqlite(const QSqlError &erro);
