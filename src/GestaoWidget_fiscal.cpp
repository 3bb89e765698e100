// The management window's side of the tax-authority series register: the AT
// status line of the utilities tab, the series dialog, the test certificate
// and the per-series registration.
#include "GestaoWidget.h"

#include "ATSeriesWebService.h"
#include "ColunasLista.h"
#include "Dialogos.h"
#include "FicheirosDaLoja.h"
#include "FolhasGestao.h"
#include "I18n.h"
#include "IconesPeloNome.h"
#include "Relogio.h"
#include "TextoQuebravel.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Column order of the series table; NumColunas sizes the table, and tabelaSeries, ativaNaLinha,
// ajustarCelulasDeBotao and the Register loop all address cells by these values, so a new column
// must be added before NumColunas.
enum ColunaSerie { ColTipo, ColSerie, ColPosto, ColAno, ColCodigo, ColAtiva, ColAcao, NumColunas };

// An empty text when no file was chosen, or when the one chosen is one of
// the store's files at `loja`, which is refused with a box.
QString escolherFicheiro(QWidget *pai, const QString &titulo, const QString &filtro, const QString &loja)
{
    QFileDialog dialogo(pai, titulo, QString(), filtro);
    IconesPeloNome::preparar(dialogo);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    if (Dialogos::executar(dialogo) != QDialog::Accepted)
        return QString();
    // value(0) gives an empty text instead of failing when the selection list is empty.
    const QString caminho = dialogo.selectedFiles().value(0);
    // Callers pass the database file's path as `loja`, so the store's own files cannot be chosen
    // as a certificate or key.
    if (!FicheirosDaLoja::eDaLoja(caminho, loja))
        return caminho;
    Dialogos::avisar(pai, titulo, t(QStringLiteral("erro.ficheiro_da_loja"), {{QStringLiteral("caminho"), caminho}}));
    return QString();
}

// Used for every column but the validation code; the table's AllEditTriggers would otherwise let a
// single click start editing these cells.
QTableWidgetItem *celulaSoLeitura(const QString &texto)
{
    auto *item = new QTableWidgetItem(texto);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The check box sits centred in a transparent widget with no margins. ativaNaLinha finds it by
// searching this widget's children, so the box must stay a child of the returned widget.
QWidget *celulaAtiva(bool ativa)
{
    auto *celula = new QWidget;
    celula->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QHBoxLayout(celula);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto *caixa = new QCheckBox;
    caixa->setChecked(ativa);
    layout->addWidget(caixa);
    return celula;
}

// A row with no cell widget, or a cell without a check box, counts as inactive instead of failing.
bool ativaNaLinha(const QTableWidget &tabela, int linha)
{
    const QWidget *celula = tabela.cellWidget(linha, ColAtiva);
    const QCheckBox *caixa = celula ? celula->findChild<QCheckBox *>() : nullptr;
    return caixa && caixa->isChecked();
}

// One row per series, in list order, so row n maps back to series.at(n) when the dialog saves.
// Only the validation-code column gets an editable item. The Action column is left empty here and
// filled by seriesAtClicado.
QTableWidget *tabelaSeries(const QList<DatabaseManager::SerieAt> &series)
{
    auto *tabela = new QTableWidget(int(series.size()), NumColunas);
    tabela->setHorizontalHeaderLabels({t(QStringLiteral("fis.at_col_doctype")), t(QStringLiteral("fis.at_col_serie")),
                                       t(QStringLiteral("fis.at_col_posto")), t(QStringLiteral("fis.at_col_ano")),
                                       t(QStringLiteral("fis.at_col_cod_validacao")), t(QStringLiteral("fis.ativa")),
                                       t(QStringLiteral("fis.at_ws_col_acao"))});
    tabela->verticalHeader()->setVisible(false);
    tabela->verticalHeader()->setDefaultSectionSize(40);
    // Any trigger starts editing, so one click on a code cell opens its editor; the read-only
    // flags keep the other item columns fixed.
    tabela->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int linha = 0; linha < series.size(); ++linha) {
        const DatabaseManager::SerieAt &s = series.at(linha);
        tabela->setItem(linha, ColTipo, celulaSoLeitura(s.docType));
        tabela->setItem(linha, ColSerie, celulaSoLeitura(s.docSerie));
        tabela->setItem(linha, ColPosto, celulaSoLeitura(QString::number(s.posto)));
        tabela->setItem(linha, ColAno, celulaSoLeitura(QString::number(s.ano)));
        tabela->setItem(linha, ColCodigo, new QTableWidgetItem(s.codValidacao));
        tabela->setCellWidget(linha, ColAtiva, celulaAtiva(s.ativa));
    }
    return tabela;
}

// The Register buttons get the room their text needs in the window's fonts,
// with the padding and border of their own sheet (the table is already
// inside the dialog, so they are known); a row is as tall as its button's
// cell, which the table does not measure by itself.
void ajustarCelulasDeBotao(QTableWidget &tabela)
{
    // Expects every row to have a cell widget holding a push button in ColAcao; seriesAtClicado
    // creates them before calling this.
    for (int linha = 0; linha < tabela.rowCount(); ++linha) {
        QWidget *celula = tabela.cellWidget(linha, ColAcao);
        // Polishing applies the style sheets first, so the font metrics and style sizes read below
        // reflect them.
        celula->ensurePolished();
        auto *botao = celula->findChild<QPushButton *>();
        const QFontMetrics medida = botao->fontMetrics();
        QStyleOptionButton opcao;
        opcao.initFrom(botao);
        opcao.text = botao->text();
        const QSize caixa = botao->style()->sizeFromContents(
            QStyle::CT_PushButton, &opcao, QSize(medida.horizontalAdvance(botao->text()), medida.height()), botao);
        // The width is the style's size for the text plus one average character of slack, with a
        // floor of 110. For example, a text 60 wide, to which the style adds 24, gives 84 plus
        // about 7, so the floor of 110 wins. The height has a floor of 28.
        botao->setMinimumSize(qMax(110, caixa.width() + medida.averageCharWidth()), qMax(28, caixa.height()));
        // Rows only grow: a row already taller than the cell's hint keeps its height.
        tabela.setRowHeight(linha, qMax(tabela.rowHeight(linha), celula->sizeHint().height()));
    }
}
} // namespace

// The label is kept in lblStatusAt so atualizarStatusCredenciaisAt can refill it later; placing it
// in a layout is left to the caller.
QLabel *GestaoWidget::construirStatusCredenciaisAt()
{
    lblStatusAt = new QLabel;
    lblStatusAt->setObjectName(QStringLiteral("lblStatusAt"));
    lblStatusAt->setWordWrap(true);
    lblStatusAt->setStyleSheet(
        QStringLiteral("color: #6b7280; font-size: 11px; background: transparent; border: none;"));
    return lblStatusAt;
}

// The key is kept both as the button's i18nKey property and through its entry in botoesI18n, next
// to the button itself.
QPushButton *GestaoWidget::construirBotaoSeriesAt()
{
    const QString chave = QStringLiteral("gestao.config_util_series_at_botao");
    auto *botao = new QPushButton(t(chave));
    botao->setObjectName(QStringLiteral("btnSeriesAt"));
    botao->setProperty("i18nKey", chave);
    botoesI18n.append(botao);
    botao->setStyleSheet(FolhasGestao::CSS_BTN);
    connect(botao, &QPushButton::clicked, this, &GestaoWidget::seriesAtClicado);
    return botao;
}

void GestaoWidget::atualizarStatusCredenciaisAt()
{
    // Does nothing until the label exists and a database is open, so calling it before
    // construirStatusCredenciaisAt is harmless.
    if (!lblStatusAt || !db)
        return;
    // A user name without blanks breaks at the line's edge instead of
    // widening the tab.
    if (db->atCredenciaisConfiguradas())
        lblStatusAt->setText(t(QStringLiteral("gestao.config_util_at_credenciais_ok"),
                               {{QStringLiteral("utilizador"),
                                 TextoQuebravel::comQuebras(db->atUtilizadorConfigurado())}}));
    else
        lblStatusAt->setText(t(QStringLiteral("gestao.config_util_at_credenciais_falta")));
}

void GestaoWidget::seriesAtClicado()
{
    if (!db)
        return;
    // The series are read once. The dialog works on copies, and the database changes only after
    // the dialog is accepted with OK.
    const QList<DatabaseManager::SerieAt> series = db->listarSeriesAt();
    QDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("dlgSeriesAt"));
    dialogo.setWindowTitle(t(QStringLiteral("gestao.config_util_series_at")));
    dialogo.resize(760, 420);
    dialogo.setStyleSheet(FolhasGestao::CSS_DIALOG_FORM);
    auto *layout = new QVBoxLayout(&dialogo);

    auto *nota = new QLabel(t(QStringLiteral("fis.at_series_nota")));
    nota->setWordWrap(true);
    nota->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 12px;"));
    layout->addWidget(nota);
    auto *certificado = new QPushButton(t(QStringLiteral("fis.at_ws_config_botao")));
    certificado->setObjectName(QStringLiteral("btnCertificadoAt"));
    certificado->setStyleSheet(FolhasGestao::CSS_BTN);
    connect(certificado, &QPushButton::clicked, this, &GestaoWidget::configurarCertificadoAtClicado);
    layout->addWidget(certificado, 0, Qt::AlignLeft);

    auto *botoes = new QDialogButtonBox;
    botoes->setStyleSheet(FolhasGestao::CSS_BTN);
    connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    // With no series, the dialog shows only the note, the certificate button and a lone OK, then
    // returns without saving anything.
    if (series.isEmpty()) {
        auto *vazio = new QLabel(t(QStringLiteral("fis.at_series_vazio")));
        vazio->setWordWrap(true);
        layout->addWidget(vazio);
        botoes->addButton(QDialogButtonBox::Ok)->setText(t(QStringLiteral("app.ok")));
        layout->addWidget(botoes);
        Dialogos::executar(dialogo);
        return;
    }

    QTableWidget *tabela = tabelaSeries(series);
    // The window's item padding would also squeeze the widgets of the
    // check-box and button cells.
    tabela->setStyleSheet(FolhasGestao::CSS_TABELA + QStringLiteral("QTableWidget::item { padding: 0; }"));
    // Each row gets its own Register button. The lambda captures a copy of that row's series and a
    // pointer to its code item, which the table owns. A code returned by registration therefore
    // lands in the table, and it is stored only if the dialog is then accepted.
    for (int linha = 0; linha < series.size(); ++linha) {
        auto *celula = new QWidget;
        celula->setStyleSheet(QStringLiteral("background: transparent;"));
        auto *celulaLayout = new QHBoxLayout(celula);
        celulaLayout->setContentsMargins(6, 4, 6, 4);
        auto *registar = new QPushButton(t(QStringLiteral("fis.at_ws_registar_botao")));
        registar->setToolTip(t(QStringLiteral("fis.at_ws_registar_tooltip")));
        registar->setStyleSheet(FolhasGestao::CSS_BTN);
        celulaLayout->addWidget(registar);
        tabela->setCellWidget(linha, ColAcao, celula);
        QTableWidgetItem *codigo = tabela->item(linha, ColCodigo);
        const DatabaseManager::SerieAt serie = series.at(linha);
        connect(registar, &QPushButton::clicked, this,
                [this, linha, serie, codigo] { registarSerieAtClicado(linha, serie, codigo); });
    }
    // The table has to be in the dialog before ajustarCelulasDeBotao measures its buttons.
    layout->addWidget(tabela);
    ajustarCelulasDeBotao(*tabela);
    // The code takes the room the other columns leave; each of those fits
    // its texts or its cell's widgets, and a long series ends in "…" rather
    // than push the buttons out of the list.
    ColunasLista::ajustarAoConteudo(tabela, ColCodigo);
    botoes->addButton(QDialogButtonBox::Ok)->setText(t(QStringLiteral("fis.at_guardar_series")));
    botoes->addButton(QDialogButtonBox::Cancel)->setText(t(QStringLiteral("app.cancelar")));
    layout->addWidget(botoes);
    if (Dialogos::executar(dialogo) != QDialog::Accepted)
        return;

    // Each saved series starts from the original row and changes only the code and the active
    // flag. Type, series, post and year come back exactly as the database listed them.
    QList<DatabaseManager::SerieAt> editadas;
    for (int linha = 0; linha < series.size(); ++linha) {
        DatabaseManager::SerieAt s = series.at(linha);
        s.codValidacao = tabela->item(linha, ColCodigo)->text();
        s.ativa = ativaNaLinha(*tabela, linha);
        editadas.append(s);
    }
    QString erro;
    // The dialog has already closed here, so a refusal is reported with the database's own error
    // text and nothing further is attempted.
    if (!db->guardarSeriesAt(editadas, erro)) {
        Dialogos::avisar(this, t(QStringLiteral("comum.erro")), erro);
        return;
    }
    Dialogos::informar(this, t(QStringLiteral("gestao.config_util_series_at")), t(QStringLiteral("msg.at_series_guardadas")));
}

// Asks in order for the PFX file, its password and then the public certificate or key. Cancelling
// any step returns without storing anything; only guardarCertificadoAt keeps the choices.
void GestaoWidget::configurarCertificadoAtClicado()
{
    if (!db)
        return;
    const QString titulo = t(QStringLiteral("fis.at_ws_config_titulo"));
    // Passing the database path makes escolherFicheiro refuse the store's own files.
    const QString caminhoPfx = escolherFicheiro(this, titulo, QStringLiteral("PFX (*.pfx)"), db->caminhoFicheiroDb());
    if (caminhoPfx.isEmpty())
        return;
    QInputDialog pedido(this);
    pedido.setInputMode(QInputDialog::TextInput);
    pedido.setWindowTitle(titulo);
    pedido.setLabelText(t(QStringLiteral("fis.at_ws_config_pass_pfx")));
    pedido.setTextEchoMode(QLineEdit::Password);
    pedido.setOkButtonText(t(QStringLiteral("app.ok")));
    pedido.setCancelButtonText(t(QStringLiteral("app.cancelar")));
    if (Dialogos::executar(pedido) != QDialog::Accepted)
        return;
    const QString password = pedido.textValue();
    const QString caminhoChave = escolherFicheiro(this, t(QStringLiteral("fis.at_ws_config_chave_publica")),
                                                  QStringLiteral("Certificado/Chave (*.cer *.pem *.crt)"),
                                                  db->caminhoFicheiroDb());
    if (caminhoChave.isEmpty())
        return;
    QString erro;
    // The database's reason is embedded in the refusal message rather than shown on its own.
    if (!db->guardarCertificadoAt(caminhoPfx, password, caminhoChave, erro)) {
        Dialogos::avisar(this, t(QStringLiteral("comum.erro")),
                         t(QStringLiteral("fis.at_ws_config_recusada"), {{QStringLiteral("erro"), erro}}));
        return;
    }
    Dialogos::informar(this, titulo, t(QStringLiteral("fis.at_ws_config_ok")));
}

// The row index is not used. The code item pointer is what ties the result back to the row in the
// series dialog.
void GestaoWidget::registarSerieAtClicado(int, const DatabaseManager::SerieAt &serie,
                                          QTableWidgetItem *celulaCodigo)
{
    if (!db)
        return;
    const QString titulo = t(QStringLiteral("gestao.config_util_series_at"));
    // A certificate or credentials that could not be read are never "not
    // configured": the box names the disk.
    QString caminhoPfx;
    QString caminhoChave;
    QString erro;
    if (!db->configStr(QStringLiteral("at_ws_cert_pfx_path"), QString(), caminhoPfx, erro)
        || !db->configStr(QStringLiteral("at_ws_pubkey_path"), QString(), caminhoChave, erro)) {
        Dialogos::avisar(this, titulo, erro);
        return;
    }
    // Empty paths, read without error, mean no certificate has been set up. That case is reported
    // as information, unlike the read failures above.
    if (caminhoPfx.isEmpty() || caminhoChave.isEmpty()) {
        Dialogos::informar(this, titulo, t(QStringLiteral("fis.at_ws_erro_sem_certificado")));
        return;
    }
    QString passwordPfx;
    // The PFX password comes through its own accessor rather than configStr; a failure stops the
    // registration with that error.
    if (!db->passwordCertificadoAt(passwordPfx, erro)) {
        Dialogos::avisar(this, titulo, erro);
        return;
    }
    QString utilizador;
    QString passwordCifrada;
    QString chaveCifra;
    // The user, the stored password and its key are all read before decrypting; any read failure
    // stops here with the database's error.
    if (!db->configStr(QStringLiteral("at_utilizador"), QString(), utilizador, erro)
        || !db->configStr(QStringLiteral("at_password_enc"), QString(), passwordCifrada, erro)
        || !db->configStr(QStringLiteral("qwwcub_jxl_t3"), QString(), chaveCifra, erro)) {
        Dialogos::avisar(this, titulo, erro);
        return;
    }
    // An empty result from decifrarPassword is treated the same as a missing user: credentials are
    // reported as not set.
    const QString passwordAt = ATSeriesWebService::decifrarPassword(passwordCifrada, chaveCifra);
    if (utilizador.isEmpty() || passwordAt.isEmpty()) {
        Dialogos::informar(this, titulo, t(QStringLiteral("fis.at_ws_erro_sem_credenciais")));
        return;
    }
    ATSeriesWebService servico;
    // The call uses the service's Teste environment. The series code is passed once, and the
    // document type is passed in two separate parameters. Today's date from Relogio goes in
    // yyyy-MM-dd form. The other literal arguments are passed as written.
    const ATSeriesWebService::Resultado r = servico.registarSerie(
        ATSeriesWebService::Teste, utilizador, passwordAt, caminhoPfx, passwordPfx, caminhoChave,
        serie.docSerie, QStringLiteral("N"), serie.docType, serie.docType, 1,
        Relogio::agora().date().toString(Qt::ISODate), 0, QStringLiteral("PI"));
    // The service's error text is shown as is, and the table cell is left unchanged.
    if (!r.ok) {
        Dialogos::avisar(this, titulo, r.erro);
        return;
    }
    // Only the cell in the open series dialog changes. Nothing reaches the database until that
    // dialog is accepted with OK.
    if (celulaCodigo)
        celulaCodigo->setText(r.codValidacao);
    Dialogos::informar(this, titulo, t(QStringLiteral("fis.at_ws_sucesso"), {{QStringLiteral("codigo"), r.codValidacao}}));
}
