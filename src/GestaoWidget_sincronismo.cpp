// The synchronisation page of the management window: the state of the link
// with the central server, what waits to be sent, the table counts and the
// newest documents, with Sync now and the image download.
#include "GestaoWidget.h"

#include "DatabaseManager.h"
#include "Dialogos.h"
#include "FalhaSqlite.h"
#include "FolhasGestao.h"
#include "I18n.h"
#include "WebSyncClient.h"

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Shared by the heading of each card and by the caption above the documents table.
const QString ESTILO_TITULO = QStringLiteral(
    "color: #9ca3af; font-size: 12px; font-weight: bold; letter-spacing: .5px; background: transparent; border: none;");
const QString ESTILO_CARTAO = QStringLiteral("background: #1f2937; border: 1px solid #374151; border-radius: 10px;");
const QString ESTILO_CINZENTO = QStringLiteral("color: #9ca3af; font-size: 12px; background: transparent; border: none;");
// The %1 takes a colour from lerSincronismo: red when the block could not be read or is set, green
// for an active link, grey for an inactive one.
const QString ESTILO_ESTADO = QStringLiteral(
    "font-size: 13px; font-weight: bold; background: transparent; border: none; color: %1;");
const QString SEM_VALOR = QStringLiteral("—");
// The count handed to gestaoDocumentosSync; the documents table gets one row for each document
// that call returns.
const int DOCUMENTOS_MOSTRADOS = 50;

// A one-pixel rule in the cards' border colour, set between a card's heading and its contents.
QFrame *separador()
{
    auto *linha = new QFrame;
    linha->setFixedHeight(1);
    linha->setStyleSheet(QStringLiteral("background: #374151; border: none;"));
    return linha;
}

// Returns a styled card and hands back its layout through the reference, so the caller's pointer
// must be filled by this call before anything is added to it; the card owns the layout.
QWidget *cartao(QVBoxLayout *&layout)
{
    auto *c = new QWidget;
    c->setAttribute(Qt::WA_StyledBackground);
    c->setStyleSheet(ESTILO_CARTAO);
    layout = new QVBoxLayout(c);
    return c;
}

// Column 0 stretches over the width left over, and the others fit their contents;
// preencherEMedirUmaVez depends on exactly this split to know which columns to freeze while cells
// are set.
QTableWidget *tabelaSync(int colunas)
{
    auto *tabela = new QTableWidget(0, colunas);
    tabela->setStyleSheet(FolhasGestao::CSS_TABELA);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionMode(QAbstractItemView::NoSelection);
    tabela->verticalHeader()->hide();
    // One line a row: wrapped at a blank, "FS" and a long series would show
    // as "FS …".
    tabela->setWordWrap(false);
    tabela->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tabela->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return tabela;
}

// The status card's area is never lower than the card, at the width it has:
// on a small screen the room comes from the document list, which scrolls, so
// the lock notice and the unlock button below the buttons are never cut.
class AreaDoEstado : public QScrollArea
{
public:
    // The card's height is asked at the viewport's current width, so wrapped texts count. For
    // example, with a default hint of 100 and a card that needs 320 at that width, the hint is 320
    // high, and the outer layout takes the difference from the documents table.
    QSize minimumSizeHint() const override
    {
        QSize minimo = QScrollArea::minimumSizeHint();
        if (widget())
            minimo.setHeight(qMax(minimo.height(), widget()->heightForWidth(viewport()->width())));
        return minimo;
    }

protected:
    // The card's height changes with its width (wrapped texts) and with what
    // it shows (the lock notice and the unlock button).
    void resizeEvent(QResizeEvent *evento) override
    {
        // Only a change of width alters the height the card needs, so a height-only resize asks
        // nothing new of the layout.
        QScrollArea::resizeEvent(evento);
        if (evento->size().width() != evento->oldSize().width())
            updateGeometry();
    }
    // The area filters the card's events, so a LayoutRequest from the card, such as the lock
    // notice being shown or hidden, makes the outer layout ask for the hint again.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (objeto == widget() && evento->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(objeto, evento);
    }
};

// Sets the table's cells with its columns held at their widths, then lets
// those that fit their contents measure once. While they fit their contents,
// each cell set on a filled table would measure its whole column again, and
// every measure of the sent column draws the "⏳" of each pending document
// from the colour-emoji font anew.
template <typename Preencher>
void preencherEMedirUmaVez(QTableWidget *tabela, Preencher &&preencher)
{
    // Only columns in ResizeToContents are frozen and later restored; the stretched column 0 keeps
    // its mode throughout.
    QHeaderView *cabecalho = tabela->horizontalHeader();
    QList<int> aoConteudo;
    for (int c = 0; c < cabecalho->count(); ++c) {
        if (cabecalho->sectionResizeMode(c) == QHeaderView::ResizeToContents) {
            aoConteudo << c;
            cabecalho->setSectionResizeMode(c, QHeaderView::Fixed);
        }
    }
    // Every cell is set while the measured columns are Fixed, so no measuring happens during the
    // fill.
    preencher();
    // Putting the mode back makes each of these columns measure its contents once, over the rows
    // just set.
    for (int c : aoConteudo)
        cabecalho->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

// Numbers and amounts are right-aligned and vertically centred, so their digits line up down the
// column.
QTableWidgetItem *celulaDireita(const QString &texto)
{
    auto *item = new QTableWidgetItem(texto);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}
} // namespace

// The status card goes into a scroll area on the left, beside the tables card; the documents table
// fills the space below. The lock notice and the unlock button start hidden.
QWidget *GestaoWidget::construirSincronismo()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    // Filled by cartao through the reference before the first use on the next lines.
    QVBoxLayout *estado = nullptr;
    QWidget *cartaoEstado = cartao(estado);
    estado->setContentsMargins(16, 12, 16, 12);
    estado->setSpacing(8);
    lblSyncTitulo = criarLabelI18n(QStringLiteral("gestao.sync_titulo"), ESTILO_TITULO);
    estado->addWidget(lblSyncTitulo);
    estado->addWidget(separador());
    lblSyncEstado = criarLinhaValor(estado, QStringLiteral("gestao.sync_estado"), QStringLiteral("lblSyncEstado"), 12);
    lblUltimaSync = criarLinhaValor(estado, QStringLiteral("gestao.sync_ultima"), QStringLiteral("lblUltimaSync"), 12);
    lblSyncPorEnviar =
        criarLinhaValor(estado, QStringLiteral("gestao.sync_por_enviar"), QStringLiteral("lblSyncPorEnviar"), 12);
    lblSyncSerie =
        criarLinhaValor(estado, QStringLiteral("gestao.sync_serie_atual"), QStringLiteral("lblSyncSerie"), 12);

    lblSyncDetalhe = new QLabel;
    lblSyncDetalhe->setObjectName(QStringLiteral("lblSyncDetalhe"));
    lblSyncDetalhe->setStyleSheet(ESTILO_CINZENTO);
    lblSyncDetalhe->setWordWrap(true);
    lblSyncDetalhe->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    estado->addWidget(lblSyncDetalhe);

    btnSyncAgora = new QPushButton(t(QStringLiteral("gestao.sync_agora")));
    btnSyncAgora->setObjectName(QStringLiteral("btnSyncAgora"));
    btnSyncAgora->setStyleSheet(FolhasGestao::CSS_BTN_ACCENT);
    estado->addSpacing(4);
    estado->addWidget(btnSyncAgora);
    btnSyncImagens = new QPushButton(t(QStringLiteral("gestao.sync_imagens_agora")));
    btnSyncImagens->setObjectName(QStringLiteral("btnSyncImagens"));
    btnSyncImagens->setStyleSheet(FolhasGestao::CSS_BTN);
    estado->addSpacing(4);
    estado->addWidget(btnSyncImagens);

    lblSyncBloqueado = new QLabel;
    lblSyncBloqueado->setObjectName(QStringLiteral("lblSyncBloqueado"));
    lblSyncBloqueado->setStyleSheet(
        QStringLiteral("color: #ef4444; font-size: 12px; background: transparent; border: none;"));
    lblSyncBloqueado->setWordWrap(true);
    lblSyncBloqueado->hide();
    estado->addSpacing(8);
    estado->addWidget(lblSyncBloqueado);
    // Shown only while blocked; its action is the unlock utility's.
    btnDesbloquearSync = new QPushButton(t(QStringLiteral("gestao.sync_desbloquear_botao")));
    btnDesbloquearSync->setObjectName(QStringLiteral("btnDesbloquearSync"));
    btnDesbloquearSync->setStyleSheet(FolhasGestao::CSS_BTN);
    btnDesbloquearSync->hide();
    estado->addSpacing(4);
    estado->addWidget(btnDesbloquearSync);

    // Holding the status card in this area lets it scroll instead of being cut when its minimum
    // height cannot be met.
    auto *area = new AreaDoEstado;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    area->setMaximumWidth(820);
    area->setWidget(cartaoEstado);

    QVBoxLayout *tabelas = nullptr;
    QWidget *cartaoTabelas = cartao(tabelas);
    tabelas->setContentsMargins(20, 18, 20, 18);
    tabelas->setSpacing(10);
    tabelas->addWidget(criarLabelI18n(QStringLiteral("gestao.sync_tabelas_titulo"), ESTILO_TITULO));
    tabelas->addWidget(separador());
    lblSyncUltimaLinha = new QLabel;
    lblSyncUltimaLinha->setObjectName(QStringLiteral("lblSyncUltimaLinha"));
    lblSyncUltimaLinha->setStyleSheet(ESTILO_CINZENTO);
    tabelas->addWidget(lblSyncUltimaLinha);
    tabelaSyncContagens = tabelaSync(2);
    tabelaSyncContagens->setObjectName(QStringLiteral("tabelaSyncContagens"));
    // Stretch 1, so the counts table takes the height the tables card has left.
    tabelas->addWidget(tabelaSyncContagens, 1);

    auto *lado = new QHBoxLayout;
    lado->setSpacing(20);
    // Both cards get equal width, and their row shares the page's height equally with the
    // documents table, which also has stretch 1.
    lado->addWidget(area, 1);
    lado->addWidget(cartaoTabelas, 1);
    layout->addLayout(lado, 1);

    layout->addWidget(criarLabelI18n(QStringLiteral("gestao.sync_ultimos_docs"), ESTILO_TITULO));
    tabelaSyncDocumentos = tabelaSync(5);
    tabelaSyncDocumentos->setObjectName(QStringLiteral("tabelaSyncDocumentos"));
    layout->addWidget(tabelaSyncDocumentos, 1);

    // Sets the header labels now that both tables exist; it checks each table for null, so it also
    // works when called before the page is built.
    retraduzirSincronismo();
    marcarBotaoI18n(btnSyncAgora, QStringLiteral("gestao.sync_agora"));
    marcarBotaoI18n(btnSyncImagens, QStringLiteral("gestao.sync_imagens_agora"));
    marcarBotaoI18n(btnDesbloquearSync, QStringLiteral("gestao.sync_desbloquear_botao"));
    connect(btnSyncAgora, &QPushButton::clicked, this, &GestaoWidget::sincronizarAgoraClicado);
    connect(btnSyncImagens, &QPushButton::clicked, this, &GestaoWidget::descarregarImagensClicado);
    connect(btnDesbloquearSync, &QPushButton::clicked, this, &GestaoWidget::desbloquearSincronismoClicado);
    // A run stamped by mostrarUltimaSincronizacao before this page existed is shown on the label
    // just created.
    if (ultimaSyncQuando.isValid())
        mostrarUltimaSincronizacao(ultimaSyncQuando, ultimaSyncOk);
    return pagina;
}

// A block that could not be read is never an unblocked store: the run is not offered.
bool GestaoWidget::sincronismoAtivo() const
{
    bool bloqueado = false;
    QString motivo;
    QString erro;
    // Evaluated left to right: the block is read only when a client exists and is configured, and
    // a failed read yields false.
    return syncClient && syncClient->configurado() && lerBloqueioSync(bloqueado, motivo, erro) && !bloqueado;
}

// The rights apply even before the page is built: the utilities' buttons
// and the view on screen follow them.
void GestaoWidget::carregarSincronismo()
{
    // The rights are applied first, even when the page is not built yet.
    atualizarPermissoes(operadorId);
    lerSincronismo();
}

void GestaoWidget::lerSincronismo()
{
    // No page yet: nothing beyond the rights is shown.
    if (!lblSyncEstado)
        return;
    bool bloqueado = false;
    QString motivo;
    QString erro;
    // Three states follow: block unread, blocked, then active or inactive by the client's
    // configuration.
    const bool lido = lerBloqueioSync(bloqueado, motivo, erro);
    const bool ativo = syncClient && syncClient->configurado();
    if (!lido) {
        lblSyncEstado->setText(t(QStringLiteral("gestao.sync_estado_nao_lido")));
        lblSyncEstado->setStyleSheet(ESTILO_ESTADO.arg(QStringLiteral("#ef4444")));
    } else if (bloqueado) {
        lblSyncEstado->setText(t(QStringLiteral("gestao.sync_bloqueado")));
        lblSyncEstado->setStyleSheet(ESTILO_ESTADO.arg(QStringLiteral("#ef4444")));
    } else {
        lblSyncEstado->setText(t(ativo ? QStringLiteral("gestao.sync_ativo") : QStringLiteral("gestao.sync_inativo")));
        lblSyncEstado->setStyleSheet(ESTILO_ESTADO.arg(ativo ? QStringLiteral("#27ae60") : QStringLiteral("#6b7280")));
    }
    // Sync now needs a readable, unblocked and configured link. The image download needs only the
    // first two; its click handler reports a missing configuration itself.
    btnSyncAgora->setEnabled(lido && ativo && !bloqueado);
    btnSyncImagens->setEnabled(lido && !bloqueado);
    if (!lido)
        avisarLeituraFalhada(erro);
    // Without a database the counts, series and tables keep whatever they showed before.
    if (!db)
        return;

    const SyncContagens contagens = db->syncContagens();
    const SyncPendentes &p = contagens.pendentes;
    // The detail line stays empty when nothing waits; otherwise it splits the same total by kind.
    lblSyncPorEnviar->setText(t(QStringLiteral("gestao.sync_registos_n"), {{QStringLiteral("n"), p.total()}}));
    lblSyncDetalhe->setText(p.total() == 0 ? QString()
                                           : t(QStringLiteral("gestao.sync_detalhe"),
                                               {{QStringLiteral("docs"), p.docs},
                                                {QStringLiteral("cm"), p.consultas},
                                                {QStringLiteral("stock"), p.stock_movimentos},
                                                {QStringLiteral("caixa"), p.caixa},
                                                {QStringLiteral("artigos"), p.artigos},
                                                {QStringLiteral("seccoes"), p.seccoes},
                                                {QStringLiteral("impressoras"), p.impressoras},
                                                {QStringLiteral("familias"), p.familias},
                                                {QStringLiteral("utilizadores"), p.utilizadores}}));
    lblSyncSerie->setText(db->serieLetraAtual());

    // Until a run stamps it, the last-sync value says none has run yet, with
    // the interval the main window's timer runs at.
    if (!lblUltimaSync->property(EXECUCAO_REGISTADA).toBool()) {
        lblUltimaSync->setText(ativo ? t(QStringLiteral("gestao.sync_nenhuma_sessao"),
                                         {{QStringLiteral("min"),
                                           WebSyncClient::intervaloAutomaticoMinutos(db->configStr(
                                               QStringLiteral("sync_intervalo_min"), QStringLiteral("5")))}})
                                     : SEM_VALOR);
    }
    // Runs after lblUltimaSync has its text, because the grey line copies that text.
    mostrarLinhaUltimaSincronizacao();
    preencherContagensSync(contagens.tabelas);
    preencherDocumentosSync();
}

void GestaoWidget::mostrarUltimaSincronizacao(const QDateTime &quando, bool ok)
{
    // Kept even when the page is not built, so construirSincronismo can show it later.
    ultimaSyncQuando = quando;
    ultimaSyncOk = ok;
    if (!lblUltimaSync)
        return;
    lblUltimaSync->setText(carimboSincronizacao(quando, ok));
    lblUltimaSync->setProperty(EXECUCAO_REGISTADA, true);
    mostrarLinhaUltimaSincronizacao();
}

// The tables card repeats the last-sync value in its grey line.
void GestaoWidget::mostrarLinhaUltimaSincronizacao()
{
    // Copies the label's current text, so the caller sets lblUltimaSync first; both labels are
    // created together in construirSincronismo.
    lblSyncUltimaLinha->setText(
        t(QStringLiteral("gestao.sync_ultima_prefixo"), {{QStringLiteral("valor"), lblUltimaSync->text()}}));
}

void GestaoWidget::retraduzirSincronismo()
{
    // Null checks let a language change retranslate the headers before the page exists.
    if (tabelaSyncContagens)
        tabelaSyncContagens->setHorizontalHeaderLabels(
            {t(QStringLiteral("gestao.sync_col_tabela")), t(QStringLiteral("gestao.sync_col_registos"))});
    if (tabelaSyncDocumentos)
        tabelaSyncDocumentos->setHorizontalHeaderLabels(
            {t(QStringLiteral("gestao.col_documento")), t(QStringLiteral("gestao.sync_col_data")),
             t(QStringLiteral("gestao.col_hora")), t(QStringLiteral("gestao.col_total_maiusc")),
             t(QStringLiteral("gestao.sync_col_sincronizado"))});
}

void GestaoWidget::preencherContagensSync(const QList<SyncTabelaInfo> &tabelas)
{
    preencherEMedirUmaVez(tabelaSyncContagens, [&] {
        tabelaSyncContagens->setRowCount(int(tabelas.size()));
        for (int r = 0; r < tabelas.size(); ++r) {
            tabelaSyncContagens->setItem(r, 0, new QTableWidgetItem(tabelas.at(r).nome));
            tabelaSyncContagens->setItem(r, 1, celulaDireita(QString::number(tabelas.at(r).total)));
        }
    });
    // Row heights are measured once, after all rows are set.
    tabelaSyncContagens->resizeRowsToContents();
}

void GestaoWidget::preencherDocumentosSync()
{
    // Read before the fill, so the database call happens outside the frozen-column window.
    const QList<DocSyncGestao> docs = db->gestaoDocumentosSync(DOCUMENTOS_MOSTRADOS);
    preencherEMedirUmaVez(tabelaSyncDocumentos, [&] {
        tabelaSyncDocumentos->setRowCount(int(docs.size()));
        for (int r = 0; r < docs.size(); ++r) {
            const DocSyncGestao &d = docs.at(r);
            tabelaSyncDocumentos->setItem(
                r, 0, new QTableWidgetItem(QStringLiteral("%1 %2/%3").arg(d.doc_type, d.doc_serie).arg(d.numero)));
            tabelaSyncDocumentos->setItem(r, 1, new QTableWidgetItem(d.d_doc));
            tabelaSyncDocumentos->setItem(r, 2, new QTableWidgetItem(d.h_doc));
            tabelaSyncDocumentos->setItem(r, 3, celulaDireita(eur(d.tot_valor)));
            auto *enviado = new QTableWidgetItem(t(d.enviado ? QStringLiteral("gestao.sync_sincronizado")
                                                             : QStringLiteral("gestao.sync_pendente")));
            // Green for a sent document and amber for one still pending, matching the status
            // colours above.
            enviado->setForeground(QColor(d.enviado ? QStringLiteral("#27ae60") : QStringLiteral("#f59e0b")));
            tabelaSyncDocumentos->setItem(r, 4, enviado);
        }
    });
}

void GestaoWidget::sincronizarAgoraClicado()
{
    if (!syncClient)
        return;
    if (!syncClient->configurado()) {
        Dialogos::informar(this, t(QStringLiteral("gestao.sync_titulo_msg")),
                           t(QStringLiteral("gestao.sync_nao_configurado_msg")));
        return;
    }
    // The history check may ask about replacing this terminal's data first; a false return, when
    // its setting could not be read, stops the run.
    if (verificarELimparMovimentosDeTeste())
        executarSincronizacaoAgora();
}

void GestaoWidget::executarSincronizacaoAgora()
{
    if (!syncClient || !syncClient->configurado())
        return;
    // Disabled and relabelled for the length of the blocking call; the label is put back
    // afterwards, and the enabled state is decided at the end.
    if (btnSyncAgora) {
        btnSyncAgora->setEnabled(false);
        btnSyncAgora->setText(t(QStringLiteral("gestao.sync_a_sincronizar")));
    }
    QString erro;
    bool ok = false;
    {
        // execucaoNaPagina is true only while sincronizarAgora runs and returns to its earlier
        // value when the block ends.
        QScopedValueRollback<bool> naPagina(execucaoNaPagina, true);
        ok = syncClient->sincronizarAgora(erro);
    }
    if (btnSyncAgora)
        btnSyncAgora->setText(t(QStringLiteral("gestao.sync_agora")));
    // A failed run is always reported once, here, with the client's own text.
    if (!ok)
        Dialogos::avisar(this, t(QStringLiteral("gestao.sync_titulo_msg")), erro);
    // One box for one failure: a run the disk refused changed nothing, and
    // reading the page again would tell the same disk a second time.
    if (ok || !FalhaSqlite::falhaDoDisco(erro)) {
        // Reloading rereads the block, counts and documents the run may have changed, then the
        // credentials status.
        carregarSincronismo();
        atualizarStatusCredenciaisAt();
    }
    // The run may have blocked the link: the button follows the page's rule.
    if (btnSyncAgora)
        btnSyncAgora->setEnabled(sincronismoAtivo());
}

void GestaoWidget::descarregarImagensClicado()
{
    if (!syncClient)
        return;
    const QString titulo = t(QStringLiteral("gestao.sync_titulo_msg"));
    if (!syncClient->configurado()) {
        Dialogos::informar(this, titulo, t(QStringLiteral("gestao.sync_nao_configurado_msg")));
        return;
    }
    // Disabled during the blocking download so a second click cannot start another one; enabled
    // again whatever the result.
    btnSyncImagens->setEnabled(false);
    btnSyncImagens->setText(t(QStringLiteral("gestao.sync_a_descarregar_imagens")));
    QString erro;
    int escritas = 0;
    // escritas receives the count of images written; erro can carry text even when the call
    // succeeds.
    const bool ok = syncClient->descarregarImagens(erro, &escritas);
    btnSyncImagens->setText(t(QStringLiteral("gestao.sync_imagens_agora")));
    btnSyncImagens->setEnabled(true);
    if (!ok) {
        Dialogos::avisar(this, titulo, erro);
        return;
    }
    const QString mensagem = t(QStringLiteral("gestao.sync_imagens_resultado_n"), {{QStringLiteral("n"), escritas}});
    // A success with an error text was partial: the count is shown as a warning, with the error
    // after a blank line.
    if (erro.isEmpty())
        Dialogos::informar(this, titulo, mensagem);
    else
        Dialogos::avisar(this, titulo, mensagem + QStringLiteral("\n\n") + erro);
}
