// The utilities tab: backups, restore, unlock, store reset and new series.
// Restore, unlock, reset and new series belong to super users: their buttons
// say so, and each handler asks the data layer again before it acts, since a
// button's state is no guard.
#include "GestaoWidget.h"

#include "CursorEspera.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "EncaixeDialogo.h"
#include "FalhaSqlite.h"
#include "FolhasGestao.h"
#include "I18n.h"
#include "IconesPeloNome.h"
#include "TamanhoEmDisco.h"
#include "WebSyncClient.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const QString ESTILO_TITULO_ABA = QStringLiteral(
    "color: #9ca3af; font-size: 12px; font-weight: bold; letter-spacing: .5px; background: transparent; border: none;");
const QString ESTILO_CARTAO = QStringLiteral("background: #1f2937; border: 1px solid #374151; border-radius: 10px;");
const QString ESTILO_TITULO_CARTAO =
    QStringLiteral("color: #f3f4f6; font-size: 14px; font-weight: bold; background: transparent; border: none;");
const QString ESTILO_DESCRICAO = QStringLiteral("color: #9ca3af; font-size: 12px; background: transparent; border: none;");

QPushButton *botaoUtilitario(const char *nome, const QString &estilo)
{
    auto *botao = new QPushButton;
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setStyleSheet(estilo);
    return botao;
}

// Room for a backup's row (its name with its date and time, its size, type
// and date) beside the list of places, and for some ten rows.
const QSize TAMANHO_ESCOLHA(1000, 640);
const int MARGEM_ESCOLHA = 24;

// The toolkit opens its file dialog 634 pixels wide, which on a 1024x768
// screen cut every column: two backups of one day looked alike. The dialog
// opens as large as a backup's row needs, within the window it opens over;
// the places are as wide as their names, size, type and date as their
// texts, and the file's name takes the rest.
void alargarEscolha(QFileDialog &dialogo, QWidget *pai)
{
    const QSize janela = pai ? pai->window()->size() : TAMANHO_ESCOLHA;
    dialogo.resize(TAMANHO_ESCOLHA.boundedTo(janela - QSize(2 * MARGEM_ESCOLHA, 2 * MARGEM_ESCOLHA)));
    EncaixeDialogo::manterAbaixoDoCabecalho(&dialogo);
    if (auto *vista = dialogo.findChild<QTreeView *>()) {
        QHeaderView *cabecalho = vista->header();
        cabecalho->setStretchLastSection(false);
        cabecalho->setSectionResizeMode(QHeaderView::ResizeToContents);
        cabecalho->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    auto *lugares = dialogo.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *divisor = dialogo.findChild<QSplitter *>(QStringLiteral("splitter"));
    if (lugares && divisor && divisor->count() == 2) {
        const int largura = lugares->sizeHintForColumn(0) + 2 * lugares->frameWidth()
                            + lugares->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lugares);
        divisor->setSizes({largura, divisor->width() - largura});
    }
}

// The toolkit words the file list's size, type and date by the system's
// locale ("408.00 KiB", "SQLite3 database", "16 Dec 2026 13:29"): another
// language inside the operator's dialog, and binary units where every other
// size the program shows is decimal. These columns read as the rest of the
// program does, in the operator's language. Only the texts change: sorting
// stays the file model's own, on the real sizes and times.
class ColunasNaLingua : public QIdentityProxyModel
{
public:
    QVariant data(const QModelIndex &indice, int papel) const override
    {
        const auto *ficheiros = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (papel != Qt::DisplayRole || !ficheiros || !indice.isValid())
            return QIdentityProxyModel::data(indice, papel);
        const QModelIndex origem = mapToSource(indice);
        switch (indice.column()) {
        case 1:
            if (!ficheiros->isDir(origem))
                return TamanhoEmDisco::texto(ficheiros->size(origem), m_local);
            break;
        case 2:
            if (ficheiros->isDir(origem))
                return m_pasta;
            if (ficheiros->fileInfo(origem).suffix().compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0)
                return m_sqlite;
            break;
        case 3: {
            const QDateTime quando = ficheiros->lastModified(origem);
            if (quando.isValid())
                return m_local.toString(quando, QStringLiteral("dd/MM/yyyy HH:mm"));
            break;
        }
        default:
            break;
        }
        return QIdentityProxyModel::data(indice, papel);
    }

private:
    const QLocale m_local = I18n::localeAtual();
    const QString m_pasta = t(QStringLiteral("gestao.config_util_repor_tipo_pasta"));
    const QString m_sqlite = t(QStringLiteral("gestao.config_util_repor_tipo_sqlite"));
};

// An empty text when no file was chosen. The toolkit's own dialog, not the
// desktop's: only its list takes the columns above.
QString escolherBackup(QWidget *pai, const QString &pasta)
{
    QFileDialog dialogo(pai, t(QStringLiteral("gestao.config_util_repor_titulo_dialogo")), pasta,
                        QStringLiteral("SQLite (*.sqlite)"));
    IconesPeloNome::preparar(dialogo);
    dialogo.setProxyModel(new ColunasNaLingua);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    alargarEscolha(dialogo, pai);
    if (Dialogos::executar(dialogo) != QDialog::Accepted)
        return QString();
    return dialogo.selectedFiles().value(0);
}

bool perguntar(QWidget *pai, const QString &titulo, const char *chave)
{
    return perguntarSimNao(pai, titulo, t(QString::fromLatin1(chave)), false);
}
} // namespace

// The tab scrolls: seven cards do not fit a 1024x768 screen.
QWidget *GestaoWidget::construirConfigUtilitarios()
{
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("paginaUtilitarios"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *aba = new QWidget;
    aba->setStyleSheet(QStringLiteral("background: transparent;"));
    area->setWidget(aba);
    auto *layout = new QVBoxLayout(aba);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(criarLabelI18n(QStringLiteral("gestao.config_util_titulo"), ESTILO_TITULO_ABA));
    auto *separador = new QFrame;
    separador->setFixedHeight(1);
    separador->setStyleSheet(QStringLiteral("background: #374151; border: none;"));
    layout->addWidget(separador);

    auto *backup = botaoUtilitario("btnBackupManual", FolhasGestao::CSS_BTN_ACCENT);
    marcarBotaoUtilitario(backup, QStringLiteral("gestao.config_util_backup_botao"));
    connect(backup, &QPushButton::clicked, this, &GestaoWidget::backupManualClicado);
    layout->addWidget(criarCartaoUtilitario(QStringLiteral("gestao.config_util_backup"),
                                            QStringLiteral("gestao.config_util_backup_desc"), backup));

    // Its text follows the operator's rights (atualizarPermissoes).
    btnReporBackup = botaoUtilitario("btnReporBackup", FolhasGestao::CSS_BTN);
    connect(btnReporBackup, &QPushButton::clicked, this, &GestaoWidget::reporBackupClicado);
    layout->addWidget(criarCartaoUtilitario(QStringLiteral("gestao.config_util_repor"),
                                            QStringLiteral("gestao.config_util_repor_desc"), btnReporBackup));

    btnNovaSerie = botaoUtilitario("btnNovaSerie", FolhasGestao::CSS_BTN);
    marcarBotaoUtilitario(btnNovaSerie, QStringLiteral("gestao.sync_nova_serie_botao"));
    connect(btnNovaSerie, &QPushButton::clicked, this, &GestaoWidget::iniciarNovaSerieClicado);
    layout->addWidget(criarCartaoUtilitario(QStringLiteral("gestao.sync_nova_serie_titulo"),
                                            QStringLiteral("gestao.config_util_nova_serie_desc"), btnNovaSerie));

    layout->addWidget(criarCartaoUtilitario(QStringLiteral("gestao.config_util_series_at"),
                                            QStringLiteral("gestao.config_util_series_at_desc"),
                                            construirBotaoSeriesAt(), construirStatusCredenciaisAt()));
    atualizarStatusCredenciaisAt();

    btnResetLoja = botaoUtilitario("btnResetLoja", FolhasGestao::CSS_BTN);
    marcarBotaoUtilitario(btnResetLoja, QStringLiteral("gestao.reset_loja_botao"));
    connect(btnResetLoja, &QPushButton::clicked, this, &GestaoWidget::reporLojaClicado);
    layout->addWidget(criarCartaoUtilitario(QStringLiteral("gestao.reset_loja_titulo"),
                                            QStringLiteral("gestao.reset_loja_desc"), btnResetLoja));

    // Announced tools: their buttons never work.
    const auto emBreve = [this, layout](const QString &chaveTitulo, const QString &chaveDescricao, const char *nome) {
        auto *botao = botaoUtilitario(nome, FolhasGestao::CSS_BTN);
        marcarBotaoUtilitario(botao, QStringLiteral("gestao.config_util_em_breve"));
        botao->setEnabled(false);
        layout->addWidget(criarCartaoUtilitario(chaveTitulo, chaveDescricao, botao));
    };
    emBreve(QStringLiteral("gestao.config_util_diagnostico"), QStringLiteral("gestao.config_util_diagnostico_desc"),
            "btnDiagnostico");
    emBreve(QStringLiteral("gestao.config_util_recalc_stock"), QStringLiteral("gestao.config_util_recalc_stock_desc"),
            "btnRecalcStock");
    layout->addStretch();
    return area;
}

QWidget *GestaoWidget::criarCartaoUtilitario(const QString &chaveTitulo, const QString &chaveDescricao,
                                             QPushButton *botao, QLabel *estado)
{
    auto *cartao = new QWidget;
    cartao->setAttribute(Qt::WA_StyledBackground);
    cartao->setStyleSheet(ESTILO_CARTAO);
    auto *layout = new QHBoxLayout(cartao);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(14);
    auto *coluna = new QVBoxLayout;
    coluna->setSpacing(2);
    coluna->addWidget(criarLabelI18n(chaveTitulo, ESTILO_TITULO_CARTAO));
    QLabel *descricao = criarLabelI18n(chaveDescricao, ESTILO_DESCRICAO);
    descricao->setWordWrap(true);
    coluna->addWidget(descricao);
    if (estado)
        coluna->addWidget(estado);
    layout->addLayout(coluna, 1);
    layout->addWidget(botao, 0, Qt::AlignVCenter);
    return cartao;
}

void GestaoWidget::marcarBotaoUtilitario(QPushButton *botao, const QString &chave)
{
    botao->setText(t(chave));
    marcarBotaoI18n(botao, chave);
}

bool GestaoWidget::exigirSuperUser()
{
    QString erro;
    if (db && db->operadorEhSuperUser(operadorId, erro))
        return true;
    if (!erro.isEmpty()) {
        // Refused all the same, but for the disk, not the operator.
        Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")), erro);
        return false;
    }
    Dialogos::avisar(this, t(QStringLiteral("comum.erro")), t(QStringLiteral("gestao.config_util_super_admin_aviso")));
    return false;
}

bool GestaoWidget::exigirLigacaoSync()
{
    if (syncClient && syncClient->configurado())
        return true;
    Dialogos::informar(this, t(QStringLiteral("gestao.sync_titulo_msg")), t(QStringLiteral("gestao.sync_nao_configurado_msg")));
    return false;
}

// Stops at the first key that cannot be written, and says why: the setting
// named in the operator's words (`textoDefinicao`, a text key), a full or
// failing disk named, with what to do.
bool GestaoWidget::gravarConfiguracao(const char *textoDefinicao, const QList<QPair<QString, QString>> &escritas)
{
    for (const auto &[chave, valor] : escritas) {
        QString motivo;
        if (!db->configSet(chave, valor, motivo)) {
            Dialogos::avisar(this, t(QStringLiteral("comum.erro")),
                             t(QStringLiteral("erro.config_gravar_motivo"),
                               {{QStringLiteral("definicao"), t(QString::fromLatin1(textoDefinicao))},
                                {QStringLiteral("erro"), motivo}}));
            return false;
        }
    }
    return true;
}

void GestaoWidget::backupManualClicado()
{
    if (!db)
        return;
    QInputDialog pedido(this);
    pedido.setInputMode(QInputDialog::TextInput);
    pedido.setWindowTitle(t(QStringLiteral("gestao.config_util_backup_nome_titulo")));
    pedido.setLabelText(t(QStringLiteral("gestao.config_util_backup_nome_label")));
    pedido.setOkButtonText(t(QStringLiteral("app.ok")));
    pedido.setCancelButtonText(t(QStringLiteral("app.cancelar")));
    if (Dialogos::executar(pedido) != QDialog::Accepted)
        return;
    QString caminho;
    QString erro;
    if (!db->fazerBackupManual(pedido.textValue(), caminho, erro)) {
        Dialogos::avisar(this, t(QStringLiteral("comum.erro")), erro);
        return;
    }
    Dialogos::informar(this, t(QStringLiteral("gestao.config_util_backup")),
                       t(QStringLiteral("gestao.config_util_backup_ok"), {{QStringLiteral("caminho"), caminho}}));
}

// After a restore every screen holds the old database's state, so the
// program ends without the exit question; so too after one that failed
// where the store may hold the backup: start-up reads it before any sale.
void GestaoWidget::reporBackupClicado()
{
    if (!exigirSuperUser())
        return;
    const QString titulo = t(QStringLiteral("gestao.config_util_repor"));
    if (!perguntar(this, titulo, "gestao.config_util_repor_confirmar1"))
        return;
    const QString escolhido =
        escolherBackup(this, QFileInfo(db->caminhoFicheiroDb()).absolutePath() + QStringLiteral("/backups"));
    if (escolhido.isEmpty())
        return;
    if (!perguntarSimNao(this, titulo,
                         t(QStringLiteral("gestao.config_util_repor_confirmar2"),
                           {{QStringLiteral("ficheiro"), QFileInfo(escolhido).fileName()}}),
                         false))
        return;
    QString erro;
    if (!db->reporBackup(escolhido, erro)) {
        Dialogos::avisar(this, t(QStringLiteral("comum.erro")), erro);
        if (db->reposicaoIncerta())
            emit sairDaAplicacao();
        return;
    }
    Dialogos::informar(this, titulo, t(QStringLiteral("gestao.config_util_repor_ok")));
    emit sairDaAplicacao();
}

void GestaoWidget::desbloquearSincronismoClicado()
{
    if (!exigirSuperUser())
        return;
    const QString titulo = t(QStringLiteral("gestao.sync_titulo_msg"));
    // The reason decides between a plain unlock and a wipe: one that could
    // not be read is neither.
    QString motivo;
    QString erro;
    if (!db->configStr(QStringLiteral("sync_bloqueado_motivo"), QStringLiteral("backup"), motivo, erro)) {
        Dialogos::avisar(this, titulo, t(QStringLiteral("gestao.sync_desbloqueio_recusado"), {{QStringLiteral("erro"), erro}}));
        return;
    }
    const bool numeracao = motivo == QLatin1String("numeracao");
    if (!perguntar(this, titulo,
                   numeracao ? "gestao.sync_desbloquear_confirmar_numeracao" : "gestao.sync_desbloquear_confirmar"))
        return;
    if (numeracao) {
        reporDadosLocais({titulo, "gestao.sync_trocar_loja_erro_backup", "gestao.sync_trocar_loja_erro_limpar",
                          "gestao.sync_reset_numeracao_ok"});
        return;
    }
    // A restore's lock: the data stay as they are. A failed write has been
    // told, once: the rights read at the tap apply again without a second read.
    if (!gravarConfiguracao("gestao.sync_desbloqueio", {{QStringLiteral("sync_bloqueado"), QStringLiteral("0")},
                                                        {QStringLiteral("sync_bloqueado_motivo"), QString()}})) {
        aplicarDireitos();
        return;
    }
    carregarSincronismo(); // applies the rights first
}

void GestaoWidget::reporLojaClicado()
{
    if (!exigirSuperUser() || !exigirLigacaoSync())
        return;
    const QString titulo = t(QStringLiteral("gestao.reset_loja_titulo"));
    if (!perguntar(this, titulo, "gestao.reset_loja_confirmar1") || !perguntar(this, titulo, "gestao.reset_loja_confirmar2"))
        return;
    reporDadosLocais({titulo, "gestao.reset_loja_erro_backup", "gestao.reset_loja_erro_limpar", "gestao.reset_loja_ok"});
}

// Backup, wipe, unlock, then the first-link history check and a full run
// that pull the store back from the central server.
void GestaoWidget::reporDadosLocais(const TextosReposicao &textos)
{
    QString backup;
    QString erro;
    if (!db->fazerBackupAntesDeTrocarLoja(backup, erro)) {
        Dialogos::erroCritico(this, textos.titulo,
                              t(QString::fromLatin1(textos.erroBackup), {{QStringLiteral("erro"), erro}}));
        return;
    }
    bool limpo = false;
    {
        CursorEspera espera;
        limpo = db->limparTudoParaTrocaDeLoja(erro);
    }
    if (!limpo) {
        Dialogos::erroCritico(
            this, textos.titulo,
            t(QString::fromLatin1(textos.erroLimpar), {{QStringLiteral("erro"), erro}, {QStringLiteral("backup"), backup}}));
        return;
    }
    const bool gravado = gravarConfiguracao("gestao.sync_desbloqueio",
                                            {{QStringLiteral("sync_bloqueado"), QStringLiteral("0")},
                                             {QStringLiteral("sync_bloqueado_motivo"), QString()},
                                             {QStringLiteral("sync_historico_verificado"), QStringLiteral("0")}});
    carregarSincronismo(); // applies the rights first
    if (!gravado)
        return;
    Dialogos::informar(this, textos.titulo, t(QString::fromLatin1(textos.ok), {{QStringLiteral("backup"), backup}}));
    verificarELimparMovimentosDeTeste();
    executarSincronizacaoAgora();
}

void GestaoWidget::iniciarNovaSerieClicado()
{
    if (!exigirSuperUser() || !exigirLigacaoSync())
        return;
    const QString titulo = t(QStringLiteral("gestao.sync_nova_serie_titulo"));
    if (!perguntar(this, titulo, "gestao.sync_nova_serie_confirmar1")
        || !perguntar(this, titulo, "gestao.sync_nova_serie_confirmar2"))
        return;
    if (btnNovaSerie)
        btnNovaSerie->setEnabled(false);
    QString erro;
    int revisao = 0;
    // The client refuses a revision that is missing or not above the current
    // one. One box for one failure: after a refusal the store's disk gave,
    // the rights read at the tap apply again without reading them again.
    if (!syncClient->iniciarNovaSerie(erro, revisao)) {
        Dialogos::avisar(this, titulo, erro);
        if (FalhaSqlite::falhaDoDisco(erro))
            aplicarDireitos();
        else
            atualizarPermissoes(operadorId);
        return;
    }
    if (!gravarConfiguracao("gestao.sync_nova_serie_revisao",
                            {{QStringLiteral("serie_revisao"), QString::number(revisao)}})) {
        aplicarDireitos();
        return;
    }
    Dialogos::informar(this, titulo,
                       t(QStringLiteral("gestao.sync_nova_serie_sucesso"),
                         {{QStringLiteral("letra"), DatabaseManager::serieLetra(revisao)}}));
    carregarSincronismo(); // applies the rights first
}
