#pragma once

#include "RegistosDispositivos.h"
#include "DatabaseManager.h"
#include "RegistosGestao.h"
#include "RegistosOperadores.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>

class DatabaseManager;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class WebSyncClient;

// Screen 4: the management window. A dashboard above a stack of pages
// (documents, synchronisation, settings, reports) with a bottom navigation
// bar. It keeps no data of its own: each page is built on its first display
// and read again through the data layer when it is next shown after the
// window comes back or the language changes. Its operations are spread over one
// source per owning area: the shell here, the back-office pages in
// GestaoWidget_gestao.cpp, the settings pages in GestaoWidget_config.cpp.
class GestaoWidget : public QWidget
{
    Q_OBJECT
public:
    // Indices of the page stack.
    enum Pagina { PaginaDocumentos = 0, PaginaSincronismo = 1, PaginaConfiguracoes = 2, PaginaRelatorios = 3 };

    explicit GestaoWidget(DatabaseManager *db, QWidget *parent = nullptr);

    void setSyncClient(WebSyncClient *cliente);
    // False when the rights could not be read: the disk is told (while the
    // window shows) and what was read for the same operator stays.
    bool atualizarPermissoes(int operadorId);
    void retraduzir();

    // Money as the management window shows it: the module's currency symbol
    // directly followed by the amount in the Portuguese number format.
    static QString eur(double valor);
    // The last-sync stamp: "dd/MM HH:mm:ss" and a check or a cross.
    static QString carimboSincronizacao(const QDateTime &quando, bool ok);
    // Stamps the sync page with a run that ended at `quando`; also a run
    // that ended before this window or that page was built.
    void mostrarUltimaSincronizacao(const QDateTime &quando, bool ok);


public slots:
    void atualizarTudo();

signals:
    void voltar();
    void irTabelas();
    void nomeLojaAtualizado(const QString &nome);
    // A refused save left the session's language current again: every other
    // screen is to read in it.
    void idiomaReposto();
    // A backup was restored: the program must end without its exit question.
    void sairDaAplicacao();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    // ---- Shell (GestaoWidget.cpp) ----
    void construirUI();
    QWidget *construirBarraTopo();
    QWidget *construirBarraNav();
    QPushButton *criarBotaoNav(const QString &chave);
    QWidget *construirPagina(int pagina);
    void garantirPagina(int pagina);
    void mostrarPagina(int pagina);
    void irParaDashboard();
    // The view on screen: 0 the dashboard, a page k as k + 1.
    int vistaAtual() const;
    // Reads a view's data again; the reports read theirs from their own
    // button and dates.
    void carregarVista(int vista);
    // Only the view on screen is read when the window comes back; each of the
    // others when it is next shown.
    void carregarVistaSePendente(int vista);
    void adiarVistas();
    // One view waits to be read again; read now when it is on screen.
    void adiarVista(int vista);
    void atualizarBarraNavEstado(int atual);
    // The rights the window shows, read for one operator.
    struct Direitos
    {
        bool superUser = false;
        bool tabelas = false;
        bool configuracoes = false;
        bool dashboard = false;
    };
    // False, with the failure text, when any of them could not be read.
    bool lerDireitos(int id, Direitos &lidos, QString &erro);
    void aplicarDireitos();
    // Refuses with the refusal box, or with the disk's text when the right
    // could not be read.
    bool verificarPermissao(const QString &nome);
    bool permissaoConcedida(const QString &nome, QString &erro);
    // A read the disk failed (rights, a report, a list an act is made from):
    // the box names the disk.
    void avisarLeituraFalhada(const QString &erro);
    // A list an act is made from: one that could not be read whole is never
    // "none", so the disk is told and the act goes no further. `recusa`,
    // when given, is the key of the box's first sentence: the record that
    // was not saved.
    bool listaLida(bool lida, const QString &erro, const char *recusa = nullptr);
    // The box of a save the data layer refused: the record not saved, then why.
    void recusarGravacao(const char *recusa, const QString &erro);
    void aplicarGatingSuperUser(bool super);
    void aplicarBloqueioSync();
    bool lerBloqueioSync(bool &bloqueado, QString &motivo, QString &erro) const;
    void registarFimSincronizacao(bool ok);
    // Room for the bold text a checked button shows.
    static void reservarNegrito(QPushButton *botao);
    // A label whose fixed text follows the language.
    QLabel *criarLabelI18n(const QString &chave, const QString &estilo);
    // A card row: the label of `chave` on the left, an empty value label
    // named `nome` on the right; returns the value label.
    QLabel *criarLinhaValor(QVBoxLayout *destino, const QString &chave, const QString &nome, int tamanhoLetra);
    void marcarBotaoI18n(QPushButton *botao, const QString &chave);
    // Top bar, dashboard tab and navigation.
    void retraduzirMoldura();

    // ---- Dashboard, documents and reports (GestaoWidget_gestao.cpp) ----
    QWidget *construirDashboard();
    QWidget *criarCartao(const QString &titulo, QLabel *&valor, QLabel **extra, QLabel *&lblTitulo);
    void carregarDashboard();
    void preencherComparacaoOntem(double hoje, double ontem);
    void preencherRecebimentos(const QList<MetodoPagamento> &metodos);
    QWidget *construirDocumentos();
    void carregarDocumentos();
    void verDocumentoSel();
    void reimprimirDocumentoSel();
    QWidget *construirSincronismo();
    QWidget *construirRelatorios();
    void carregarRelatorios();
    bool lerRelatorio();
    void selecionarRelatorio(int id);
    void preencherTabelaRelatorioAtual();
    QStringList cabecalhosRelatorio() const;
    QList<QStringList> linhasRelatorio(const RelatorioVendas &relatorio) const;
    QString gerarHtmlBlocoRelatorio(const RelatorioVendas &relatorio, bool umValorPorLinha) const;
    // The days of the per-day printout; none when the period prints as one
    // block. False, naming the failure, when they could not all be read.
    bool diasDoRelatorio(QList<RelatorioVendas> &dias, QString &erro);
    QString gerarHtmlRelatorioAtual(const QList<RelatorioVendas> &dias, bool umValorPorLinha) const;
    void imprimirRelatorioClicado();

    // Dashboard cards and the documents page.
    void retraduzirGestao();
    // The report page; its table is filled again from the loaded report.
    void retraduzirRelatorios();

    // ---- Settings (GestaoWidget_config.cpp) ----
    // The widgets of one list page: an info line, New/Edit/Delete and a table
    // whose column-0 cell keeps each record's id in its user-data role.
    struct PaginaLista
    {
        QLabel *info = nullptr;
        QPushButton *btnNovo = nullptr;
        QPushButton *btnEditar = nullptr;
        QPushButton *btnEliminar = nullptr;
        QTableWidget *tabela = nullptr;
        QString chaveInfo;
        QString chaveNovo;
        QStringList chavesColunas;
    };
    // What a list page's Delete says.
    struct TextosEliminar
    {
        const char *semSelecaoTitulo;
        const char *selecionar;
        const char *perguntaTitulo;
        const char *pergunta;
        // Said when the server refuses with no words of its own; none for a
        // local delete, whose data layer says why.
        const char *falha;
    };

    QWidget *construirConfiguracoes();
    QWidget *construirConfigGeral();
    QWidget *construirConfigPerifericos();
    QWidget *construirConfigZonasMesas();
    // The settings tabs and the peripherals sub-tabs.
    void retraduzirAbasConfig();
    // Sections, devices, printers and scales pages.
    void retraduzirPaginasConfig();
    void retraduzirDispositivos();

    QWidget *construirPaginaLista(PaginaLista &pagina, const QString &chaveInfo, const QString &chaveNovo,
                                  const QStringList &chavesColunas, int colunaEsticada);
    void retraduzirPaginaLista(PaginaLista &pagina);
    // The id of the current row, or 0 after telling that nothing is selected.
    int idSelecionado(const PaginaLista &pagina, const QString &titulo, const QString &chaveSelecionar);
    void eliminarSelecionado(const PaginaLista &pagina, const TextosEliminar &textos,
                             const std::function<bool(int, QString &)> &apagar,
                             const std::function<void()> &recarregar);
    // Said when a row's button finds its record gone; the list is read again.
    void avisarRegistoDesaparecido(const QString &titulo, const std::function<void()> &recarregar);

    QWidget *construirConfigSeccoes();
    void carregarConfigSeccoes();
    void novaSeccao();
    void editarSeccaoSel();
    void eliminarSeccaoSel();
    bool dialogoSeccao(const SeccaoInfo &seccao);

    QWidget *construirConfigDispositivos();
    void carregarConfigDispositivosLocais();
    void testarDestinoAdHoc();
    void configurarPortaComLinha(int linha);

    QWidget *construirConfigImpressoras();
    void carregarConfigImpressoras();
    void testarImpressora(int id);
    void novaImpressora();
    void editarImpressoraSel();
    void eliminarImpressoraSel();
    bool dialogoImpressora(const ImpressoraInfo &impressora);

    QWidget *construirConfigBalancas();
    void carregarConfigBalancas();
    void lerPesoBalanca(int id);
    void novaBalanca();
    void editarBalancaSel();
    void eliminarBalancaSel();
    bool dialogoBalanca(const BalancaInfo &balanca);

    // ---- Store link (GestaoWidget_loja.cpp) ----
public:
    // True while the store import or the first-link check asks its
    // questions: a periodic run must not start then.
    bool importacaoEmCurso() const { return ligacaoEmRevisao; }

private:
    QWidget *construirConfigLoja();
    void carregarConfigLoja();
    void importarConfigClicado();
    // Offers, once per link, to replace what this terminal holds with the
    // linked store's history; false, after its box, when whether it was
    // offered could not be read: no run follows.
    bool verificarELimparMovimentosDeTeste();
    // Settles a change of store: false when abandoned; `backupDaTroca` is the
    // backup made when the change wipes this terminal.
    bool resolverTrocaDeLoja(const ConfigLojaFicheiro &config, bool &manterDadosLocais, QString &backupDaTroca);
    bool fazerBackupDaTroca(QString &caminho);
    void voltarALigacaoGuardada();
    void recusarImportacao(const QString &erro);
    // A new store with no documents gets this terminal's profile, and its
    // zones and tables when it has none.
    void enviarParaLojaVazia();
    void substituirPorHistoricoDaLoja();

    QLabel *lblLojaServidor = nullptr;
    QLabel *lblLojaApiKey = nullptr;
    QLabel *lblLojaId = nullptr;
    QLabel *lblLojaNome = nullptr;
    bool ligacaoEmRevisao = false;
    bool execucaoNaPagina = false; // Sync now's run: the page is read again after its box

    // ---- Utilities (GestaoWidget_utilitarios.cpp) ----
public:
    void backupManualClicado();
    // Restore, unlock, reset and new series: super users only, checked again
    // here whatever state their buttons are in.
    void reporBackupClicado();
    void desbloquearSincronismoClicado();
    void reporLojaClicado();
    void iniciarNovaSerieClicado();

private:
    // What the store reset and the unlock after a numbering conflict say.
    struct TextosReposicao
    {
        QString titulo;
        const char *erroBackup;
        const char *erroLimpar;
        const char *ok;
    };

    QWidget *construirConfigUtilitarios();
    QWidget *criarCartaoUtilitario(const QString &chaveTitulo, const QString &chaveDescricao, QPushButton *botao,
                                   QLabel *estado = nullptr);
    void marcarBotaoUtilitario(QPushButton *botao, const QString &chave);
    // Each says why and answers false when the operator or the link is not there.
    bool exigirSuperUser();
    bool exigirLigacaoSync();
    bool gravarConfiguracao(const char *textoDefinicao, const QList<QPair<QString, QString>> &escritas);
    void reporDadosLocais(const TextosReposicao &textos);

    // ---- Zones and tables (GestaoWidget_zonas.cpp) ----
    QWidget *construirConfigZonasLista();
    QWidget *construirConfigMesasLista();
    void retraduzirZonasMesas();
    void carregarConfigZonas();
    void carregarConfigMesasConfig();
    // Says so and answers false when there is no link to the central server.
    bool servidorZonasMesasLigado();
    // What a zone's or table's box says first: the change the server refused,
    // or the one it accepted that this terminal could not take in.
    struct TextosNoServidor
    {
        const char *recusada;
        const char *semCatalogo;
    };
    void puxarCatalogoZonasMesas(const char *semCatalogo);
    // Asks, deletes on the server and pulls; true when the server accepted.
    bool eliminarNoServidor(const PaginaLista &pagina, const TextosEliminar &textos, const TextosNoServidor &desfecho,
                            const std::function<bool(int, QString &)> &apagar);
    // The selected row's id to edit on the server; 0 when there is no link
    // (said), no list or nothing selected (said).
    int idParaEditarNoServidor(const PaginaLista &pagina, const QString &chaveSelecionar);
    // Creates (id below 1, the new id written back) or edits on the server,
    // says a refusal and pulls the catalogue; true when the server accepted.
    bool gravarNoServidor(int &id, const TextosNoServidor &desfecho, const std::function<bool(int &, QString &)> &criar,
                          const std::function<bool(QString &)> &editar);
    void novaZona();
    void editarZonaSel();
    void eliminarZonaSel();
    bool dialogoZona(ZonaInfo &zona);
    void novaMesaConfig();
    void editarMesaConfigSel();
    void eliminarMesaConfigSel();
    bool dialogoMesaConfig(MesaInfo &mesa);

    QTabWidget *tabsZonasMesas = nullptr;
    PaginaLista paginaZonas;
    PaginaLista paginaMesas;

    DatabaseManager *db;
    WebSyncClient *syncClient = nullptr;
    QTabWidget *tabsDashboard = nullptr;
    QStackedWidget *stackPaginas = nullptr;
    QPushButton *btnVoltar = nullptr;
    QPushButton *btnTitulo = nullptr;
    QPushButton *btnAtualizar = nullptr;
    QPushButton *btnNavDocumentos = nullptr;
    QPushButton *btnNavTabelas = nullptr;
    QPushButton *btnNavSincronismo = nullptr;
    QPushButton *btnNavConfiguracoes = nullptr;
    QPushButton *btnNavRelatorios = nullptr;
    unsigned vistasPendentes = 0;   // one bit per view not read since the window came back
    unsigned paginasConstruidas = 0; // one bit per page of the stack built so far

    // Dashboard
    QLabel *lblVendasHoje = nullptr;
    QLabel *lblVsOntem = nullptr;
    QLabel *lblDocsHoje = nullptr;
    QLabel *lblVendasMes = nullptr;
    QLabel *lblMesasAbertas = nullptr;
    QLabel *lblArtigosAtivos = nullptr;
    QLabel *lblTituloVendasHoje = nullptr;
    QLabel *lblTituloDocsHoje = nullptr;
    QLabel *lblTituloVendasMes = nullptr;
    QLabel *lblTituloMesasAbertas = nullptr;
    QLabel *lblTituloArtigosAtivos = nullptr;
    QLabel *lblTituloRecebimentos = nullptr;
    QWidget *cartaoRecebimentos = nullptr;
    QVBoxLayout *layoutRecebimentos = nullptr;

    // Documents
    QTableWidget *tabelaDocumentos = nullptr;
    QDateEdit *dataDocumentos = nullptr;
    QLabel *lblDataDocumentos = nullptr;
    QPushButton *btnVerDetalhe = nullptr;
    QPushButton *btnSegundaVia = nullptr;

    // Reports
    QDateEdit *relDe = nullptr;
    QDateEdit *relAte = nullptr;
    QLabel *lblRelDe = nullptr;
    QLabel *lblRelAte = nullptr;
    QList<QPushButton *> botoesRelatorio;
    QButtonGroup *grupoRelatorio = nullptr;
    QLabel *lblRelResumo = nullptr;
    QCheckBox *chkRelResumido = nullptr;
    QPushButton *btnRelImprimir = nullptr;
    QTableWidget *tabelaRelatorio = nullptr;
    int relatorioAtual = 0;
    RelatorioVendas relatorioDados;
    bool relatorioLido = true;   // relatorioDados holds every figure of its period
    QString relatorioFalha;      // why not, when not

    // Synchronisation page, store link and utilities
    QLabel *lblUltimaSync = nullptr;
    QDateTime ultimaSyncQuando;     // the last run seen, shown when the page is built
    bool ultimaSyncOk = false;
    QLabel *lblSyncBloqueado = nullptr;
    QPushButton *btnDesbloquearSync = nullptr;
    QPushButton *btnImportarConfig = nullptr;
    QPushButton *btnNovaSerie = nullptr;
    QPushButton *btnResetLoja = nullptr;

    QList<QLabel *> labelsI18n;
    QList<QPushButton *> botoesI18n;
    QLabel *lblStatusAt = nullptr;
    int operadorId = 0;
    Direitos direitos;        // as last read, for direitosDe
    int direitosDe = 0;
    QPushButton *btnReporBackup = nullptr;

    // Settings
    QTabWidget *tabsConfig = nullptr;
    QTabWidget *tabsPerifericos = nullptr;
    PaginaLista paginaSeccoes;
    PaginaLista paginaImpressoras;
    PaginaLista paginaBalancas;
    QLabel *lblInfoDispositivos = nullptr;
    QPushButton *btnAtualizarDispositivos = nullptr;
    QListWidget *listaImpressorasLocais = nullptr;
    QLabel *lblPortasComTitulo = nullptr;
    QTableWidget *tabelaPortasCom = nullptr;
    QLineEdit *campoTesteDestino = nullptr;
    QPushButton *btnTestarDestino = nullptr;
    QLabel *lblResultadoTeste = nullptr;

    // ---- General settings (GestaoWidget_config.cpp) ----
    void carregarConfigGeral();
    void guardarConfigGeralClicado();
    // The shop's identity and module read again into memory, the header's
    // name and the general settings form: after a save, an import and a tap
    // on "read again". False, with the disk's reason, when memory could not
    // be read again and keeps what it had.
    bool lerDadosDaLoja(QString &erro);
    // The form holds no stored values: empty fields, the notice with the
    // disk's reason and the button to read again; Save refuses.
    void configGeralPorLer(const QString &erro);
    // Whether the fiscal module chosen is to be written: it differs from the
    // stored one, may still change, and the operator said yes. False, with
    // the disk's reason in `erro`, when the stored module or the documents
    // could not be read: the save is then refused.
    bool moduloFiscalConfirmado(bool &mudar, QString &erro);
    void reporIdiomaGuardado(const QString &linguaAntes);
    QLineEdit *criarCampoLoja(QFormLayout *formulario, const QString &chaveRotulo, const QString &chaveConfig);

    QList<QPair<QString, QLineEdit *>> camposLoja; // configuration key and its editor, in save order
    QComboBox *comboIdioma = nullptr;
    QComboBox *comboModuloFiscal = nullptr;
    QLabel *lblNotaFiscal = nullptr;
    QPushButton *btnGuardarGeral = nullptr;
    // Shown while the form holds no stored values, with the disk's reason.
    QLabel *lblConfigGeralIlegivel = nullptr;
    QPushButton *btnLerConfigGeral = nullptr;
    bool configGeralLida = false; // the form holds what the store holds
    QString erroConfigGeral;      // why it does not

    // ---- Synchronisation page (GestaoWidget_sincronismo.cpp) ----
    // Set on the last-sync value once a run has stamped it.
    static constexpr const char *EXECUCAO_REGISTADA = "execucaoRegistada";
    // Applies the rights again, then reads the page.
    void carregarSincronismo();
    // The page's state and counts, the rights left as they are.
    void lerSincronismo();
    void sincronizarAgoraClicado();
    void executarSincronizacaoAgora();
    void descarregarImagensClicado();
    // Sync now is offered exactly while the link is configured and not blocked.
    bool sincronismoAtivo() const;
    // The headers of the table counts and of the last documents.
    void retraduzirSincronismo();
    void preencherContagensSync(const QList<SyncTabelaInfo> &tabelas);
    void preencherDocumentosSync();
    void mostrarLinhaUltimaSincronizacao();

    QLabel *lblSyncTitulo = nullptr;
    QLabel *lblSyncEstado = nullptr;
    QLabel *lblSyncPorEnviar = nullptr;
    QLabel *lblSyncSerie = nullptr;
    QLabel *lblSyncDetalhe = nullptr;
    QLabel *lblSyncUltimaLinha = nullptr;
    QPushButton *btnSyncAgora = nullptr;
    QPushButton *btnSyncImagens = nullptr;
    QTableWidget *tabelaSyncContagens = nullptr;
    QTableWidget *tabelaSyncDocumentos = nullptr;

    // ---- Tax-authority series and certificate (GestaoWidget_fiscal.cpp) ----
public:
    // The AT card's status line (kept in lblStatusAt) and button, for the
    // utilities tab to place; the tab fills the line with
    // atualizarStatusCredenciaisAt once placed.
    QLabel *construirStatusCredenciaisAt();
    QPushButton *construirBotaoSeriesAt();
    void atualizarStatusCredenciaisAt();
    void seriesAtClicado();
    void configurarCertificadoAtClicado();
    // Writes the code the authority answers into the row's code cell; nothing
    // is saved before the series dialog's OK.
    void registarSerieAtClicado(int linha, const DatabaseManager::SerieAt &serie,
                                QTableWidgetItem *celulaCodigo);
};
