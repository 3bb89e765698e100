/*
 * Exercises the utilities tab of the management window against real database files: the cards and
 * their permissions, manual backups, restoring a backup, unlocking synchronisation, resetting the
 * store and starting a new series. The clock is frozen at INSTANTE, so every copy taken is stamped
 * CARIMBO, and a Ligacao links the sync client to a local test server whose store is empty. A
 * GuiaoDialogos script answers dialogs in order, so each test queues its answers before it
 * triggers a handler and then checks how many boxes appeared and what the last one said. Most
 * tests snapshot the table counts, the whole config table and the extra files first, and require
 * them unchanged when a handler is refused, cancelled or fails. SQL triggers and the server's
 * request signal record the order of writes relative to the first network request.
 */
#include "Arranque.h"
#include "BdTeste.h"
#include "ContagemTabelas.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "LigacaoTeste.h"
#include "LoginWidget.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PastaTeste.h"
#include "Relogio.h"
#include "ServidorCentralTeste.h"
#include "TamanhoEmDisco.h"
#include "WebSyncClient.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QJsonObject>
#include <QLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

// The utilities tab of the management window on real database files, with the
// central server on 127.0.0.1 and the clock fixed.
class TesteGestaoUtilitarios : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cartoes_data();
    void cartoes();
    void naoSuperUserNadaMuda_data();
    void naoSuperUserNadaMuda();
    void recusadoNadaMuda_data();
    void recusadoNadaMuda();
    void backupManual_data();
    void backupManual();
    void backupRepetidoNoMesmoSegundo();
    void reporBackupBom();
    void escolhaDoBackupInteira_data();
    void escolhaDoBackupInteira();
    void reporBackupMau_data();
    void reporBackupMau();
    void reposicaoTerminaSemPerguntar();
    void desbloquearSoLimpaAsChaves_data();
    void desbloquearSoLimpaAsChaves();
    void desbloqueioRecusadoNomeiaADefinicao_data();
    void desbloqueioRecusadoNomeiaADefinicao();
    void limparEResincronizar_data();
    void limparEResincronizar();
    void limpezaFalhada_data();
    void limpezaFalhada();
    void novaSerie_data();
    void novaSerie();
    void capturas_data();
    void capturas();
    void nadaCorreDuranteACopia_data();
    void nadaCorreDuranteACopia();
};

namespace {
// Fixed instant for Relogio. CARIMBO is that instant written as yyyyMMdd_HHmmss (14 March 2026
// 12:30:05 gives 20260314_123005), the stamp expected in every backup name.
const QDateTime INSTANTE(QDate(2026, 3, 14), QTime(12, 30, 5));
const QString CARIMBO = QStringLiteral("20260314_123005");

// The four handlers only a super user may run, and the two open to all.
enum Acao { Repor, Desbloquear, ReporLoja, NovaSerie };

// Calls the handler for an Acao value directly, bypassing the buttons and whether they are
// enabled; an int outside the enum does nothing.
void executar(GestaoWidget &janela, int acao)
{
    switch (acao) {
    case Repor:
        janela.reporBackupClicado();
        break;
    case Desbloquear:
        janela.desbloquearSincronismoClicado();
        break;
    case ReporLoja:
        janela.reporLojaClicado();
        break;
    case NovaSerie:
        janela.iniciarNovaSerieClicado();
        break;
    }
}

using PainelTeste::filho;

// Lowest id among the super users; toInt gives 0 if the query returns nothing.
int superUser(BdTeste &bd)
{
    return bd.valor("SELECT id FROM utilizadores WHERE super_user = 1 ORDER BY id LIMIT 1").toInt();
}

// Inserts an operator with gestor_pos but no super-user flag, and returns its id, looked up by
// name.
int empregado(BdTeste &bd)
{
    bd.exec("INSERT INTO utilizadores (nome, pin_code, super_user, gestor_pos) VALUES ('Rui', '4321', 0, 1)");
    return bd.valor("SELECT id FROM utilizadores WHERE nome = 'Rui'").toInt();
}

// Serialises the whole config table, sorted by key, as key=value pairs joined by ';', with NULL
// written out. Keys a=1 and b NULL read "a=1;b=NULL", so equal strings mean no key was added,
// removed or changed.
QString configInteira(BdTeste &bd)
{
    return bd.valor("SELECT group_concat(chave || '=' || coalesce(valor, 'NULL'), ';') "
                    "FROM (SELECT * FROM config ORDER BY chave)").toString();
}

// Everything of the data folder but the database's own files.
QStringList ficheirosExtra(BdTeste &bd)
{
    // Keeps names that do not start with loja.sqlite and names containing .bak_, then adds each
    // file in backups/ with its folder prefix. loja.sqlite itself is left out, while
    // loja.sqlite.bak_20260314_123005 is kept.
    QStringList nomes;
    QDir pasta(bd.pasta());
    for (const QString &nome : pasta.entryList(QDir::Files)) {
        if (!nome.startsWith("loja.sqlite") || nome.contains(".bak_"))
            nomes << nome;
    }
    QDir backups(pasta.filePath("backups"));
    for (const QString &nome : backups.entryList(QDir::Files))
        nomes << "backups/" + nome;
    return nomes;
}

// A store with sales and a catalogue, blocked after a numbering conflict.
void povoar(BdTeste &bd)
{
    // The document, family and article give a wipe something to remove. The block with reason
    // numeracao is the state that unlocking and resetting start from. The history flag and the
    // docs cursor are keys that the tests watch being reset or kept.
    DocsTeste::inserirDoc(bd, {{"numero", 1}, {"uid", "d1"}});
    bd.exec("INSERT INTO familias (nome) VALUES ('Bebidas')");
    bd.exec("INSERT INTO artigos (designacao, codigo) VALUES ('Café', 'CAF')");
    bd.db()->configSet("sync_bloqueado", "1");
    bd.db()->configSet("sync_bloqueado_motivo", "numeracao");
    bd.db()->configSet("sync_historico_verificado", "1");
    bd.db()->configSet("sync_cursor_docs", "1");
}

// The value of `chave` in another database file.
QString configNoFicheiro(const QString &caminho, const QString &chave)
{
    // Uses its own connection name, so the test's main connection is untouched. The inner block
    // destroys the database and query objects before removeDatabase, as Qt requires for a clean
    // removal. Returns empty if the file cannot be opened or the key is absent.
    QString valor;
    {
        QSqlDatabase outra = QSqlDatabase::addDatabase("QSQLITE", "outra");
        outra.setDatabaseName(caminho);
        if (outra.open()) {
            QSqlQuery q(outra);
            q.prepare("SELECT valor FROM config WHERE chave = ?");
            q.addBindValue(chave);
            if (q.exec() && q.next())
                valor = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase("outra");
    return valor;
}

// Answers the next QInputDialog: it records the label, the two button texts and the initial value
// when asked to, then types the name and accepts.
GuiaoDialogos::Acao escreverNome(const QString &nome, QStringList *textos = nullptr)
{
    return GuiaoDialogos::noDialogo<QInputDialog>([=](QInputDialog &pedido) {
        if (textos)
            *textos << pedido.labelText() << pedido.okButtonText() << pedido.cancelButtonText() << pedido.textValue();
        pedido.setTextValue(nome);
        return int(QDialog::Accepted);
    });
}

// The default button of a question must be No.
GuiaoDialogos::Acao responder(const QString &texto, QStringList *padroes)
{
    // Only two-button message boxes have their default recorded, so one-button boxes add nothing,
    // and a box without a default records an empty string that fails the later comparison with No.
    // The box is then answered by clicking the button with the given text.
    return [=](QDialog &d) {
        auto *caixa = qobject_cast<QMessageBox *>(&d);
        if (caixa && padroes && caixa->buttons().size() == 2)
            *padroes << (caixa->defaultButton() ? caixa->defaultButton()->text() : QString());
        return GuiaoDialogos::clicarBotao(d, texto);
    };
}

// A client linked to store 3 of the test server, whose store is empty.
struct Ligacao : LigacaoTeste {
    // Hands LigacaoTeste a reply with ok, a store name and no documents on the server, and answers
    // the numbering check with an empty docs object.
    explicit Ligacao(BdTeste &bd)
        : LigacaoTeste(bd.db(), {{"ok", true}, {"loja", "Loja Teste"}, {"docs_no_servidor", 0}})
    {
        servidor.responderJson("GET", "/api/sync/verificar_numeracao.php", {{"ok", true}, {"docs", QJsonObject()}});
    }
};

// Records, in order, every configuration write and the wipe of the sales.
void registarEscritas(BdTeste &bd)
{
    // The autoincrement key keeps the log in write order. Each inserted or updated config pair is
    // logged as key=value and each deleted document row as "docs apagados". A NULL value would
    // make the whole entry NULL, so a logged "key=" shows that an empty string was written.
    bd.exec("CREATE TABLE registo_teste (n INTEGER PRIMARY KEY AUTOINCREMENT, o TEXT)");
    bd.exec("CREATE TRIGGER reg_ins AFTER INSERT ON config BEGIN "
            "INSERT INTO registo_teste (o) VALUES (NEW.chave || '=' || NEW.valor); END");
    bd.exec("CREATE TRIGGER reg_upd AFTER UPDATE ON config BEGIN "
            "INSERT INTO registo_teste (o) VALUES (NEW.chave || '=' || NEW.valor); END");
    bd.exec("CREATE TRIGGER reg_docs AFTER DELETE ON docs BEGIN "
            "INSERT INTO registo_teste (o) VALUES ('docs apagados'); END");
}

// Log entries in write order.
QStringList escritas(BdTeste &bd)
{
    QStringList linhas;
    QSqlQuery q(bd.sql());
    q.exec("SELECT o FROM registo_teste ORDER BY n");
    while (q.next())
        linhas << q.value(0).toString();
    return linhas;
}

QWidget *painelPin(LoginWidget *login)
{
    for (QGraphicsItem *item : login->findChild<QGraphicsScene *>()->items())
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    return nullptr;
}

// Looks the PIN panel up again for every key, then presses btnEntrar.
void entrarComPin(LoginWidget *login, const QString &pin)
{
    for (const QChar c : pin)
        painelPin(login)->findChild<QPushButton *>(QStringLiteral("tecla_") + c)->click();
    painelPin(login)->findChild<QPushButton *>("btnEntrar")->click();
}
} // namespace

// Portuguese becomes the global language through a throwaway test database, and the clock is
// frozen at INSTANTE. cleanup releases only the clock, so tests that switch language put
// Portuguese back themselves.
void TesteGestaoUtilitarios::init()
{
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    Relogio::fixar(INSTANTE);
}

void TesteGestaoUtilitarios::cleanup()
{
    Relogio::libertar();
}

void TesteGestaoUtilitarios::cartoes_data()
{
    QTest::addColumn<bool>("super");
    QTest::newRow("super user") << true;
    QTest::newRow("empregado") << false;
}

void TesteGestaoUtilitarios::cartoes()
{
    QFETCH(bool, super);
    BdTeste bd;
    // Stored credentials, so the series card's status line must read the ok text with the user
    // 123456789/1.
    bd.db()->configSet("at_password_enc", "c2VncmVkbw==");
    bd.db()->configSet("at_utilizador", "123456789/1");
    const int operador = super ? superUser(bd) : empregado(bd);
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(operador);
    janela.retraduzir();
    // Built after the login: it takes the operator's rights at once.
    PaginasGestao::abrir(janela, GestaoWidget::PaginaConfiguracoes);

    // The utilities tab is a scroll area. Its inner layout holds the title, a separator and then
    // the cards in a fixed order, which this test pins down by position.
    auto *aba = filho<QScrollArea>(janela, "paginaUtilitarios")->widget();
    auto *layout = aba->layout();
    QCOMPARE(qobject_cast<QLabel *>(layout->itemAt(0)->widget())->text(), t("gestao.config_util_titulo"));
    // Title key, description key and button object name expected in one card.
    struct Cartao {
        const char *titulo;
        const char *descricao;
        const char *botao;
    };
    const Cartao esperados[] = {
        {"gestao.config_util_backup", "gestao.config_util_backup_desc", "btnBackupManual"},
        {"gestao.config_util_repor", "gestao.config_util_repor_desc", "btnReporBackup"},
        {"gestao.sync_nova_serie_titulo", "gestao.config_util_nova_serie_desc", "btnNovaSerie"},
        {"gestao.config_util_series_at", "gestao.config_util_series_at_desc", "btnSeriesAt"},
        {"gestao.reset_loja_titulo", "gestao.reset_loja_desc", "btnResetLoja"},
        {"gestao.config_util_diagnostico", "gestao.config_util_diagnostico_desc", "btnDiagnostico"},
        {"gestao.config_util_recalc_stock", "gestao.config_util_recalc_stock_desc", "btnRecalcStock"}};
    int posicao = 2; // after the title and the separator
    for (const Cartao &esperado : esperados) {
        QWidget *cartao = layout->itemAt(posicao++)->widget();
        QVERIFY(cartao);
        // The first two labels of a card, in findChildren order, are its title and description.
        const QList<QLabel *> rotulos = cartao->findChildren<QLabel *>();
        QCOMPARE(rotulos.at(0)->text(), t(esperado.titulo));
        QCOMPARE(rotulos.at(1)->text(), t(esperado.descricao));
        QVERIFY2(cartao->findChild<QPushButton *>(esperado.botao), esperado.botao);
    }
    // The AT card carries the status line under its description.
    QCOMPARE(layout->itemAt(5)->widget()->findChildren<QLabel *>().last(), filho<QLabel>(janela, "lblStatusAt"));
    QCOMPARE(filho<QLabel>(janela, "lblStatusAt")->text(),
             t("gestao.config_util_at_credenciais_ok", {{"utilizador", "123456789/1"}}));

    // Backup and series are open to every operator. Diagnostics and stock recalculation are
    // disabled for everyone and show the em_breve caption.
    for (const char *nome : {"btnBackupManual", "btnSeriesAt"})
        QVERIFY2(filho<QPushButton>(janela, nome)->isEnabled(), nome);
    for (const char *nome : {"btnDiagnostico", "btnRecalcStock"}) {
        QVERIFY2(!filho<QPushButton>(janela, nome)->isEnabled(), nome);
        QCOMPARE(filho<QPushButton>(janela, nome)->text(), t("gestao.config_util_em_breve"));
    }
    // The three restricted buttons are enabled only for the super user. For the employee they
    // carry the super-admin warning as their tooltip, and the restore button also changes its
    // caption.
    for (const char *nome : {"btnReporBackup", "btnNovaSerie", "btnResetLoja"}) {
        QCOMPARE(filho<QPushButton>(janela, nome)->isEnabled(), super);
        QCOMPARE(filho<QPushButton>(janela, nome)->toolTip(),
                 super ? QString() : t("gestao.config_util_super_admin_aviso"));
    }
    QCOMPARE(filho<QPushButton>(janela, "btnReporBackup")->text(),
             t(super ? "gestao.config_util_repor_botao" : "gestao.config_util_repor_bloqueado"));
    QCOMPARE(filho<QPushButton>(janela, "btnBackupManual")->text(), t("gestao.config_util_backup_botao"));
    QCOMPARE(filho<QPushButton>(janela, "btnNovaSerie")->text(), t("gestao.sync_nova_serie_botao"));
    QCOMPARE(filho<QPushButton>(janela, "btnResetLoja")->text(), t("gestao.reset_loja_botao"));

    // The series button opens the series dialog for everyone.
    GuiaoDialogos guiao;
    // Clicked in both rows, so its one dialog must appear whatever the operator's rights.
    filho<QPushButton>(janela, "btnSeriesAt")->click();
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_util_series_at"));

    // The texts follow the language.
    I18n::definirIdiomaGlobal(bd.db(), "en");
    janela.retraduzir();
    QCOMPARE(filho<QPushButton>(janela, "btnResetLoja")->text(), t("gestao.reset_loja_botao"));
    QCOMPARE(layout->itemAt(2)->widget()->findChildren<QLabel *>().first()->text(), t("gestao.config_util_backup"));
    QVERIFY(!filho<QPushButton>(janela, "btnDiagnostico")->isEnabled());
    I18n::definirIdiomaGlobal(bd.db(), "pt");
}

void TesteGestaoUtilitarios::naoSuperUserNadaMuda_data()
{
    QTest::addColumn<int>("acao");
    QTest::newRow("repor backup") << int(Repor);
    QTest::newRow("desbloquear") << int(Desbloquear);
    QTest::newRow("repor loja") << int(ReporLoja);
    QTest::newRow("nova série") << int(NovaSerie);
}

// Called directly, past the disabled buttons.
void TesteGestaoUtilitarios::naoSuperUserNadaMuda()
{
    QFETCH(int, acao);
    BdTeste bd;
    povoar(bd);
    Ligacao ligacao(bd);
    // The new-series route gets a successful answer, so a handler that went past the rights check
    // would change the stored revision.
    ligacao.servidor.responderJson("POST", "/api/sync/nova_serie.php", {{"ok", true}, {"serie_revisao", 9}});
    QString backup, erro;
    // A backup taken before the snapshots, so the backups folder is part of what must stay
    // unchanged.
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    const int operador = empregado(bd);
    // Counts, config and files are captured after all setup, the employee row included, so any
    // difference comes from the handler.
    const auto contagens = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    const QStringList ficheiros = ficheirosExtra(bd);
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(operador);
    GuiaoDialogos guiao;
    // The first scripted answer is OK, for the warning that the handler must show.
    guiao.clicar(t("app.ok"));
    // Were the gate missing, every question would be answered Yes.
    for (int i = 0; i < 4; ++i)
        guiao.clicar(t("app.sim"));
    executar(janela, acao);

    // Exactly one box, the warning with the super-admin text, and no question after it.
    QCOMPARE(guiao.registos().first().icone, QMessageBox::Warning);
    QCOMPARE(guiao.registos().first().titulo, t("comum.erro"));
    QCOMPARE(guiao.registos().first().texto, t("gestao.config_util_super_admin_aviso"));
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(contarTodasAsTabelas(bd.sql()), contagens);
    QCOMPARE(configInteira(bd), config);
    QCOMPARE(ficheirosExtra(bd), ficheiros);
    // No request reached the test server.
    QVERIFY(ligacao.servidor.pedidos().isEmpty());
}

void TesteGestaoUtilitarios::recusadoNadaMuda_data()
{
    QTest::addColumn<int>("acao");
    QTest::addColumn<bool>("ligado");
    QTest::addColumn<QStringList>("respostas"); // one per dialog: a button's text, "ficheiro" or "cancelar"
    QTest::addColumn<QString>("ultimoTexto");

    const QString sim = t("app.sim");
    const QString nao = t("app.nao");
    // Each row stops the handler at a different refusal. ultimoTexto is the text of the last box,
    // or empty when the last dialog is the file chooser, which is not checked.
    QTest::newRow("repor: primeira pergunta") << int(Repor) << true << QStringList{nao}
                                              << t("gestao.config_util_repor_confirmar1");
    QTest::newRow("repor: nenhum ficheiro") << int(Repor) << true << QStringList{sim, "cancelar"}
                                            << QString();
    // The second question names the chosen file, the backup made as "antes" at the frozen stamp.
    QTest::newRow("repor: segunda pergunta")
        << int(Repor) << true << QStringList{sim, "ficheiro", nao}
        << t("gestao.config_util_repor_confirmar2", {{"ficheiro", "antes_" + CARIMBO + ".sqlite"}});
    QTest::newRow("desbloquear: pergunta") << int(Desbloquear) << false << QStringList{nao}
                                           << t("gestao.sync_desbloquear_confirmar_numeracao");
    // Without a configured link, resetting the store and starting a new series stop at a
    // not-configured message that is answered with OK.
    QTest::newRow("repor loja: sem ligação") << int(ReporLoja) << false << QStringList{t("app.ok")}
                                             << t("gestao.sync_nao_configurado_msg");
    QTest::newRow("repor loja: segunda pergunta") << int(ReporLoja) << true << QStringList{sim, nao}
                                                  << t("gestao.reset_loja_confirmar2");
    QTest::newRow("nova série: sem ligação") << int(NovaSerie) << false << QStringList{t("app.ok")}
                                             << t("gestao.sync_nao_configurado_msg");
    QTest::newRow("nova série: segunda pergunta") << int(NovaSerie) << true << QStringList{sim, nao}
                                                  << t("gestao.sync_nova_serie_confirmar2");
}

void TesteGestaoUtilitarios::recusadoNadaMuda()
{
    QFETCH(int, acao);
    QFETCH(bool, ligado);
    QFETCH(QStringList, respostas);
    QFETCH(QString, ultimoTexto);
    BdTeste bd;
    povoar(bd);
    Ligacao ligacao(bd);
    ligacao.servidor.responderJson("POST", "/api/sync/nova_serie.php", {{"ok", true}, {"serie_revisao", 9}});
    // A client built on the database but never linked, for the rows where the handler must find no
    // configuration.
    WebSyncClient semLigacao(bd.db());
    QString backup, erro;
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    const auto contagens = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    const QStringList ficheiros = ficheirosExtra(bd);
    GestaoWidget janela(bd.db());
    janela.setSyncClient(ligado ? &ligacao.cliente : &semLigacao);
    janela.atualizarPermissoes(superUser(bd));
    QSignalSpy saida(&janela, &GestaoWidget::sairDaAplicacao);
    GuiaoDialogos guiao;
    QStringList padroes;
    // Turns each answer into a scripted step: "ficheiro" picks the backup taken above, "cancelar"
    // rejects the dialog, and any other text clicks that button and records the default of
    // two-button boxes.
    for (const QString &resposta : respostas) {
        if (resposta == "ficheiro")
            guiao.seguinte(GuiaoDialogos::escolherFicheiro(backup));
        else if (resposta == "cancelar")
            guiao.seguinte([](QDialog &) { return int(QDialog::Rejected); });
        else
            guiao.seguinte(responder(resposta, &padroes));
    }
    executar(janela, acao);

    // As many dialogs as answers, so a handler that asked anything more after the refusal would
    // fail here.
    QCOMPARE(guiao.quantos(), respostas.size());
    if (!ultimoTexto.isEmpty())
        QCOMPARE(guiao.ultimo().texto, ultimoTexto);
    // Every two-button question had No as its default.
    for (const QString &padrao : std::as_const(padroes))
        QCOMPARE(padrao, t("app.nao"));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), contagens);
    QCOMPARE(configInteira(bd), config);
    QCOMPARE(ficheirosExtra(bd), ficheiros);
    QVERIFY(ligacao.servidor.pedidos().isEmpty());
    // No request to end the program was emitted.
    QCOMPARE(saida.count(), 0);
}

void TesteGestaoUtilitarios::backupManual_data()
{
    QTest::addColumn<bool>("aceite");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("ficheiro");
    // The expected file names show how a name is cleaned: "  Fecho de Março!  " loses its outer
    // spaces, its ç and its !, and its inner spaces become underscores, giving "Fecho_de_Maro". An
    // empty name gives "backup", and a cancelled prompt writes nothing.
    QTest::newRow("brancos, acento e pontuação") << true << "  Fecho de Março!  " << "Fecho_de_Maro";
    QTest::newRow("vazio") << true << "" << "backup";
    QTest::newRow("cancelado") << false << "Fecho" << "";
}

// Open to every operator who reaches the tab.
void TesteGestaoUtilitarios::backupManual()
{
    QFETCH(bool, aceite);
    QFETCH(QString, nome);
    QFETCH(QString, ficheiro);
    BdTeste bd;
    bd.exec("INSERT INTO familias (nome) VALUES ('Bebidas')");
    GestaoWidget janela(bd.db());
    // An employee suffices, because the manual backup is open to every operator.
    janela.atualizarPermissoes(empregado(bd));
    PaginasGestao::abrir(janela, GestaoWidget::PaginaConfiguracoes);
    GuiaoDialogos guiao;
    QStringList textos;
    // The cancelled row queues nothing, and the test then expects one dialog and no new file.
    if (aceite) {
        guiao.seguinte(escreverNome(nome, &textos));
        guiao.clicar(t("app.ok"));
    }
    filho<QPushButton>(janela, "btnBackupManual")->click();

    if (!aceite) {
        QCOMPARE(guiao.quantos(), 1);
        QCOMPARE(ficheirosExtra(bd), QStringList());
        return;
    }
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.registos().first().titulo, t("gestao.config_util_backup_nome_titulo"));
    // The prompt shows its label and the OK and Cancel texts, and it starts empty.
    QCOMPARE(textos, (QStringList{t("gestao.config_util_backup_nome_label"), t("app.ok"), t("app.cancelar"), ""}));
    // Backups folder, cleaned name, underscore, frozen stamp, .sqlite; the empty name gives
    // backups/backup_20260314_123005.sqlite.
    const QString caminho = bd.pasta() + "/backups/" + ficheiro + "_" + CARIMBO + ".sqlite";
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Information);
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_util_backup"));
    QCOMPARE(guiao.ultimo().texto, t("gestao.config_util_backup_ok", {{"caminho", caminho}}));
    QVERIFY(QFile::exists(caminho));
    // That one file is the only one that appeared.
    QCOMPARE(ficheirosExtra(bd), QStringList{"backups/" + ficheiro + "_" + CARIMBO + ".sqlite"});
}

void TesteGestaoUtilitarios::backupRepetidoNoMesmoSegundo()
{
    BdTeste bd;
    GestaoWidget janela(bd.db());
    GuiaoDialogos guiao;
    // Two rounds of a name and an OK, one for each attempt.
    for (int i = 0; i < 2; ++i) {
        guiao.seguinte(escreverNome("fecho"));
        guiao.clicar(t("app.ok"));
    }
    janela.backupManualClicado();
    const QString caminho = bd.pasta() + "/backups/fecho_" + CARIMBO + ".sqlite";
    // The first backup's bytes, read before the second attempt so they can be compared afterwards.
    const QByteArray primeiro = [&] {
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The same name at the same frozen second gives the same path, and the test expects the copy
    // to fail rather than overwrite.
    janela.backupManualClicado();

    QCOMPARE(guiao.quantos(), 4);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().titulo, t("comum.erro"));
    // The message opens with the copy failure naming the source and the target, and the file still
    // holds the first backup's bytes.
    QVERIFY2(guiao.ultimo().texto.startsWith(QString("Falha ao copiar %1 para %2").arg(bd.caminho(), caminho)),
             qPrintable(guiao.ultimo().texto));
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), primeiro);
}

// A restore that puts the backup in use ends the program once its last box
// is closed: every screen holds the state of the store it replaced.
void TesteGestaoUtilitarios::reporBackupBom()
{
    BdTeste bd;
    // "Antes" is in the backup and "Depois" only in the live store; after the restore only "Antes"
    // may remain.
    bd.exec("INSERT INTO familias (nome) VALUES ('Antes')");
    QString backup, erro;
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    bd.exec("INSERT INTO familias (nome) VALUES ('Depois')");
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(superUser(bd));
    PaginasGestao::abrir(janela, GestaoWidget::PaginaConfiguracoes);
    QSignalSpy saida(&janela, &GestaoWidget::sairDaAplicacao);
    GuiaoDialogos guiao;
    QString pasta;
    QStringList filtros;
    QStringList padroes;
    // Four steps: Yes to the first question, the file dialog picking the backup and recording its
    // folder and filters, Yes to the second question, and OK on the final box.
    guiao.seguinte(responder(t("app.sim"), &padroes));
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(backup, &pasta, &filtros));
    guiao.seguinte(responder(t("app.sim"), &padroes));
    int saidasAntesDoFecho = -1; // the program ends only once the last box is closed
    // Counts exit requests while the last box is still open; the count must be 0 there and 1 after
    // the handler.
    guiao.seguinte([&](QDialog &d) {
        saidasAntesDoFecho = saida.count();
        return GuiaoDialogos::clicarBotao(d, t("app.ok"));
    });
    filho<QPushButton>(janela, "btnReporBackup")->click();

    QCOMPARE(guiao.quantos(), 4);
    QCOMPARE(guiao.registos().at(0).titulo, t("gestao.config_util_repor"));
    QCOMPARE(guiao.registos().at(1).titulo, t("gestao.config_util_repor_titulo_dialogo"));
    // The chooser opens in the backups folder and filters on SQLite files.
    QCOMPARE(pasta, bd.pasta() + "/backups");
    QCOMPARE(filtros, QStringList{"SQLite (*.sqlite)"});
    QCOMPARE(guiao.registos().at(2).texto,
             t("gestao.config_util_repor_confirmar2", {{"ficheiro", "antes_" + CARIMBO + ".sqlite"}}));
    // Both questions default to No.
    QCOMPARE(padroes, (QStringList{t("app.nao"), t("app.nao")}));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Information);
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_util_repor"));
    QCOMPARE(guiao.ultimo().texto, t("gestao.config_util_repor_ok"));
    QCOMPARE(bd.valor("SELECT group_concat(nome) FROM familias").toString(), QString("Antes"));
    // The restored store is marked as blocked, with backup as the reason.
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("1"));
    QCOMPARE(bd.db()->configStr("sync_bloqueado_motivo"), QString("backup"));
    QCOMPARE(saidasAntesDoFecho, 0);
    QCOMPARE(saida.count(), 1);
}

void TesteGestaoUtilitarios::escolhaDoBackupInteira_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("megas"); // 1,234,567 bytes as the language writes them
    // 1,234,567 bytes in decimal units is 1.2 MB, written with a comma in Portuguese and Dutch and
    // a point in English, with a no-break space before the unit.
    const QList<QPair<QString, QString>> linguas{
        {"pt", "1,2\u00a0MB"}, {"en", "1.2\u00a0MB"}, {"nl", "1,2\u00a0MB"}};
    // Six rows, three languages by two screen sizes, each named by its capture suffix.
    for (const auto &[lingua, megas] : linguas) {
        for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)})
            QTest::newRow(qPrintable(PainelTeste::sufixoDeCaptura(tamanho, lingua))) << tamanho << lingua << megas;
    }
}

// The restore's file dialog, over the window on each screen and in each
// language, shows every backup's row whole: the name with its date and time
// and the date column (size and type too), each column within the list and
// no wider than its texts need beside the name, and the places' names whole.
// Size, type and date read in the operator's language, as the rest of the
// program writes them (decimal units, "dd/MM/yyyy HH:mm"), not in the
// system's; sorting by size or date still goes by the real values, which
// the texts would not give ("9,5 kB" after "1,2 MB", "20/11" after "16/12").
void TesteGestaoUtilitarios::escolhaDoBackupInteira()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    QFETCH(QString, megas);
    BdTeste bd;
    const QString pasta = bd.pasta() + "/backups";
    // A subfolder, so the list also has a folder row with an empty size and the folder type.
    QVERIFY(QDir().mkpath(pasta + "/antigos"));
    struct Backup {
        QString nome;
        qint64 bytes;
        QDateTime quando;
    };
    // The sizes 9,500 < 409,600 < 1,234,567 < 2,000,000 and the dates 20 Nov < 15 Dec 23:59 < 16
    // Dec 10:58 < 16 Dec 14:30 give orders that a sort by the displayed texts would not.
    const QList<Backup> backups{
        {"meio_dia_20261216_105859.sqlite", 9500, QDateTime(QDate(2026, 12, 16), QTime(10, 58, 59))},
        {"meio_dia_20261216_143012.sqlite", 409600, QDateTime(QDate(2026, 12, 16), QTime(14, 30, 12))},
        {"fecho_do_dia_20261215_235958.sqlite", 1234567, QDateTime(QDate(2026, 12, 15), QTime(23, 59, 58))},
        {"loja.sqlite.bak_20261120_101010.sqlite", 2000000, QDateTime(QDate(2026, 11, 20), QTime(10, 10, 10))}};
    QStringList nomes{"antigos"};
    for (const Backup &b : backups) {
        QFile f(pasta + "/" + b.nome);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Resizing the empty file gives it the wanted byte count without writing any content.
        QVERIFY(f.resize(b.bytes));
        QVERIFY(f.setFileTime(b.quando, QFileDevice::FileModificationTime));
        nomes << b.nome;
    }
    // The 1,234,567-byte file, whose row is checked against literal texts in the row's language.
    const QString fecho = backups.at(2).nome;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    // Puts Portuguese back however the test exits, including the early return of a failed QVERIFY.
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    // A frame the window is shown in at the row's screen size; the dialog must fit inside it.
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    janela.atualizarPermissoes(superUser(bd));
    PaginasGestao::mostrarNoEcra(moldura, janela, tamanho);

    GuiaoDialogos guiao;
    QStringList problemas;
    QStringList mostrados;
    QStringList porTamanho;
    QStringList porData;
    // Yes to the first question without recording defaults. The file dialog step then measures,
    // reads and rejects, which ends the restore.
    guiao.seguinte(responder(t("app.sim"), nullptr));
    guiao.seguinte(GuiaoDialogos::noDialogo<QFileDialog>([&](QFileDialog &d) {
        // Shown explicitly, so layout and exposure happen before anything is measured.
        d.show();
        auto *vista = d.findChild<QTreeView *>();
        QAbstractItemModel *modelo = vista ? vista->model() : nullptr;
        auto *lugares = d.findChild<QListView *>("sidebar");
        if (!QTest::qWaitForWindowExposed(&d) || !modelo || !lugares) {
            problemas << "the dialog, its list or its places were not shown";
            return int(QDialog::Rejected);
        }
        // Rows come from a thread of the model, their dates after them.
        const QModelIndex raiz = vista->rootIndex();
        // Complete when at least the expected entries are present and every row has column 3, its
        // date, filled.
        const auto completo = [&] {
            if (modelo->rowCount(raiz) < nomes.size())
                return false;
            for (int r = 0; r < modelo->rowCount(raiz); ++r)
                if (modelo->index(r, 3, raiz).data().toString().isEmpty())
                    return false;
            return true;
        };
        // Each wait ends at the next rows or data. The clock only ends a
        // hang, one bound for them all, well within CTest's limit for the
        // program, so the failure below is told rather than killed.
        const QDeadlineTimer fim(30000);
        // Each pass waits for new rows, changed data or the deadline, and the loop repeats until
        // the list is complete or 30 s have passed in total.
        while (!completo() && !fim.hasExpired()) {
            QEventLoop espera;
            connect(modelo, &QAbstractItemModel::rowsInserted, &espera, &QEventLoop::quit);
            connect(modelo, &QAbstractItemModel::dataChanged, &espera, &QEventLoop::quit);
            // Uses the remaining time, so all the passes together never exceed the one deadline.
            QTimer::singleShot(fim.remainingTime(), &espera, &QEventLoop::quit);
            espera.exec();
        }
        if (!completo()) {
            problemas << "the backups or their dates never showed";
            return int(QDialog::Rejected);
        }
        QCoreApplication::processEvents(); // the view lays out what came last

        // The frame's rectangle in global coordinates; the dialog's rectangle must lie inside it.
        const QRect ecra(moldura.mapToGlobal(QPoint(0, 0)), moldura.size());
        if (!ecra.contains(QRect(d.mapToGlobal(QPoint(0, 0)), d.size())))
            problemas << QString("the dialog %1x%2 is not inside the window").arg(d.width()).arg(d.height());
        QHeaderView *cabecalho = vista->header();
        // Each of the four columns must be visible and end inside the viewport, so that nothing is
        // scrolled off to the right.
        for (int c = 0; c < 4; ++c) {
            const int fim = cabecalho->sectionViewportPosition(c) + cabecalho->sectionSize(c);
            if (cabecalho->isSectionHidden(c) || fim > vista->viewport()->width())
                problemas << QString("column %1 ends at %2 of %3 px").arg(c).arg(fim).arg(vista->viewport()->width());
        }
        for (int r = 0; r < modelo->rowCount(raiz); ++r) {
            mostrados << modelo->index(r, 0, raiz).data().toString();
            // Each cell must get at least the width its size hint asks for, so that no text is
            // cut.
            for (int c = 0; c < 4; ++c) {
                const QModelIndex i = modelo->index(r, c, raiz);
                const int precisa = vista->sizeHintForIndex(i).width();
                if (vista->visualRect(i).width() < precisa)
                    problemas << QString("'%1' has %2 px for %3").arg(i.data().toString()).arg(vista->visualRect(i).width()).arg(precisa);
            }
        }
        // The places list must be as wide as its widest name.
        if (lugares->viewport()->width() < lugares->sizeHintForColumn(0))
            problemas << QString("the places have %1 px for %2").arg(lugares->viewport()->width()).arg(lugares->sizeHintForColumn(0));
        problemas << LarguraEcra::controlosCortados(&d) << LarguraEcra::rolagemLateral(&d);

        // What each cell reads.
        for (int r = 0; r < modelo->rowCount(raiz); ++r) {
            const auto celula = [&](int c) { return modelo->index(r, c, raiz).data().toString(); };
            const QFileInfo ficheiro(pasta + "/" + celula(0));
            // The default expectation is the name, an empty size, the folder type and the date as
            // dd/MM/yyyy HH:mm. A file instead expects its size as TamanhoEmDisco writes it in the
            // current locale, and the SQLite type.
            QStringList esperado{ficheiro.fileName(), QString(), t("gestao.config_util_repor_tipo_pasta"),
                                 ficheiro.lastModified().toString("dd/MM/yyyy HH:mm")};
            if (ficheiro.isFile()) {
                esperado[1] = TamanhoEmDisco::texto(ficheiro.size(), I18n::localeAtual());
                esperado[2] = t("gestao.config_util_repor_tipo_sqlite");
            }
            // The fecho row is compared with literal texts, the row's megas and 15/12/2026 23:59,
            // so the size formatting is checked apart from TamanhoEmDisco.
            if (celula(0) == fecho)
                esperado = QStringList{fecho, megas, t("gestao.config_util_repor_tipo_sqlite"), "15/12/2026 23:59"};
            const QStringList lidos{celula(0), celula(1), celula(2), celula(3)};
            if (lidos != esperado)
                problemas << QString("the row reads '%1', not '%2'").arg(lidos.join("' '"), esperado.join("' '"));
        }
        // The backups in the order the list shows them, sorted by column `c`.
        const auto ordem = [&](int c) {
            // Sorts the view and reads column 0 in the order shown, leaving out the folder row.
            vista->sortByColumn(c, Qt::AscendingOrder);
            QStringList lista;
            for (int r = 0; r < modelo->rowCount(raiz); ++r) {
                const QString nome = modelo->index(r, 0, raiz).data().toString();
                if (nome != QLatin1String("antigos"))
                    lista << nome;
            }
            return lista;
        };
        porTamanho = ordem(1);
        porData = ordem(3);
        // The toolkit keeps a dialog's sorting for the next one it opens.
        vista->sortByColumn(0, Qt::AscendingOrder);
        // Rejecting the chooser ends the restore with no file chosen, hence only two dialogs.
        return int(QDialog::Rejected);
    }));
    janela.reporBackupClicado();

    QCOMPARE(guiao.quantos(), 2);
    QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join('\n')));
    mostrados.sort();
    nomes.sort();
    // Both sides are sorted, so this compares the sets of names: four files and the folder.
    QCOMPARE(mostrados, nomes);
    // Ascending size follows the byte counts above, and ascending date puts the November copy
    // first and the 16 December afternoon copy last.
    QCOMPARE(porTamanho, (QStringList{backups.at(0).nome, backups.at(1).nome, backups.at(2).nome, backups.at(3).nome}));
    QCOMPARE(porData, (QStringList{backups.at(3).nome, backups.at(2).nome, backups.at(0).nome, backups.at(1).nome}));
}

void TesteGestaoUtilitarios::reporBackupMau_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<bool>("deOutroPrograma"); // an SQLite file of another program, else no database at all
    QTest::addColumn<QString>("fim");          // how the refusal ends, as every refusal of a restore does
    // One row per language, each with the ending the refusal must have in that language.
    QTest::newRow("pt: lixo") << "pt" << false << "nada foi alterado: pode escolher outro backup.";
    QTest::newRow("en: de outro programa") << "en" << true << "nothing was changed: you can choose another backup.";
    QTest::newRow("nl: de outro programa") << "nl" << true
                                           << "er is niets gewijzigd: je kunt een andere back-up kiezen.";
}

// A file that is no store of this program is refused on screen, in the
// screen's language, the program's reason too, saying that nothing changed
// and another backup may be chosen; nothing changes.
void TesteGestaoUtilitarios::reporBackupMau()
{
    QFETCH(QString, lingua);
    QFETCH(bool, deOutroPrograma);
    QFETCH(QString, fim);
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    QCOMPARE(I18n::linguaAtual(), lingua);
    bd.exec("INSERT INTO familias (nome) VALUES ('Viva')");
    QDir(bd.pasta()).mkpath("backups");
    const QString lixo = bd.pasta() + "/backups/lixo.sqlite";
    // Either a valid SQLite file whose only table is clientes, or a file of plain text.
    if (deOutroPrograma) {
        {
            // Uses its own connection name, and the connection is closed and its object destroyed
            // inside the block before removeDatabase.
            QSqlDatabase outro = QSqlDatabase::addDatabase("QSQLITE", "outro_programa");
            outro.setDatabaseName(lixo);
            QVERIFY(outro.open());
            QVERIFY(QSqlQuery(outro).exec("CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT)"));
            outro.close();
        }
        QSqlDatabase::removeDatabase("outro_programa");
    } else {
        QFile f(lixo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("isto não é uma base de dados");
    }
    const QString config = configInteira(bd);
    const auto contagens = contarTodasAsTabelas(bd.sql());
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(superUser(bd));
    QSignalSpy saida(&janela, &GestaoWidget::sairDaAplicacao);
    GuiaoDialogos guiao;
    // Yes, the bad file, Yes, then OK on the refusal: four dialogs.
    guiao.clicar(t("app.sim"));
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(lixo));
    guiao.clicar(t("app.sim"));
    guiao.clicar(t("app.ok"));
    janela.reporBackupClicado();

    QCOMPARE(guiao.quantos(), 4);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().titulo, t("comum.erro"));
    QVERIFY2(guiao.ultimo().texto.contains(lixo), qPrintable(guiao.ultimo().texto));
    QVERIFY2(guiao.ultimo().texto.endsWith(fim), qPrintable(guiao.ultimo().texto));
    // For the other program's file the whole message is fixed, and its reason is the missing
    // config table.
    if (deOutroPrograma) {
        const QString motivo = t("erro.backup_motivo_sem_tabela", {{"tabela", "config"}});
        QCOMPARE(guiao.ultimo().texto, t("erro.backup_invalido", {{"caminho", lixo}, {"motivo", motivo}}));
    }
    QCOMPARE(saida.count(), 0);
    QCOMPARE(configInteira(bd), config);
    QCOMPARE(contarTodasAsTabelas(bd.sql()), contagens);
    // The live store still holds its family row.
    QCOMPARE(bd.valor("SELECT nome FROM familias").toString(), QString("Viva"));
}

// The whole program: after a restore it ends without its exit question, and
// the database is closed before the window goes.
void TesteGestaoUtilitarios::reposicaoTerminaSemPerguntar()
{
    // A temporary copy of the test folder. APPIMAGE points to a path inside it and is unset once
    // the program has run; the final check reads data/loja.sqlite under that folder.
    QTemporaryDir dir(PastaTeste::modelo());
    qputenv("APPIMAGE", (dir.path() + "/p.AppImage").toUtf8());
    // Allocated on the heap and passed to Arranque::executar, which runs the whole program on it.
    auto *db = new DatabaseManager;
    QVERIFY(Arranque::abrirBaseDados(*db));
    db->configSet("setup_concluido", "1");
    QString backup, erro;
    QVERIFY(db->fazerBackupManual("boa", backup, erro));
    GuiaoDialogos guiao;
    bool reposto = false;
    bool visivelNoFim = true;
    QStringList ligacoesAoDestruir{"por ver"};
    // 100 ms into the program's event loop, finds the main window, hooks its destruction and the
    // quit signal, logs in with the manager's PIN, opens management and restores the backup with
    // four scripted answers.
    QTimer::singleShot(100, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *janela = qobject_cast<MainWindow *>(w);
            if (!janela)
                continue;
            // Records which database connections still exist when the window is destroyed; the
            // test requires none.
            connect(janela, &QObject::destroyed, [&] { ligacoesAoDestruir = QSqlDatabase::connectionNames(); });
            // Records whether the window is still visible when the application is about to quit;
            // the test requires it hidden.
            connect(qApp, &QCoreApplication::aboutToQuit, janela, [&, janela] { visivelNoFim = janela->isVisible(); });
            entrarComPin(janela->findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
            emit janela->findChild<MesasWidget *>()->irGestao();
            guiao.clicar(t("app.sim"));
            guiao.seguinte(GuiaoDialogos::escolherFicheiro(backup));
            guiao.clicar(t("app.sim"));
            guiao.clicar(t("app.ok"));
            janela->findChild<GestaoWidget *>()->reporBackupClicado();
            reposto = true;
        }
    });
    // Should the program not end by itself, the test fails instead of waiting.
    // The guard goes with the test: left armed, it would end every event
    // loop of a later test that runs past it.
    QObject guarda;
    // After 20 s the guard ends the loop with code 9, so the comparison with 0 fails instead of
    // the test hanging.
    QTimer::singleShot(20000, &guarda, [] { QCoreApplication::exit(9); });
    const int codigo = Arranque::executar(*qApp, db);
    qunsetenv("APPIMAGE");

    // Code 0 means the program ended by itself and not through the guard.
    QCOMPARE(codigo, 0);
    QVERIFY(reposto);
    QCOMPARE(guiao.quantos(), 4);
    QCOMPARE(guiao.ultimo().texto, t("gestao.config_util_repor_ok"));
    QVERIFY(!visivelNoFim);
    QCOMPARE(ligacoesAoDestruir, QStringList());
    // The file on disk carries the backup reason, read after the program has closed it.
    QCOMPARE(configNoFicheiro(dir.path() + "/data/loja.sqlite", "sync_bloqueado_motivo"), QString("backup"));
}

void TesteGestaoUtilitarios::desbloquearSoLimpaAsChaves_data()
{
    QTest::addColumn<QString>("motivo"); // "-" leaves the key out
    // None of these reasons is numeracao, so the unlock is expected to clear the keys and not wipe
    // anything.
    QTest::newRow("depois de repor um backup") << "backup";
    QTest::newRow("sem motivo guardado") << "-";
    QTest::newRow("motivo desconhecido") << "outro";
}

// Run from the synchronisation page's button.
void TesteGestaoUtilitarios::desbloquearSoLimpaAsChaves()
{
    QFETCH(QString, motivo);
    BdTeste bd;
    povoar(bd);
    // "-" deletes the reason that povoar stored; any other value replaces numeracao.
    if (motivo == "-")
        bd.exec("DELETE FROM config WHERE chave = 'sync_bloqueado_motivo'");
    else
        bd.db()->configSet("sync_bloqueado_motivo", motivo);
    Ligacao ligacao(bd);
    // Config is left out because the unlock writes to it, and every other table must keep its row
    // count.
    auto contagens = contarTodasAsTabelas(bd.sql());
    contagens.remove("config");
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(superUser(bd));
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    auto *desbloquear = filho<QPushButton>(janela, "btnDesbloquearSync");
    QVERIFY(!desbloquear->isHidden());
    QVERIFY(desbloquear->isEnabled());
    GuiaoDialogos guiao;
    // One Yes, for the single confirmation.
    guiao.clicar(t("app.sim"));
    desbloquear->click();

    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, t("gestao.sync_titulo_msg"));
    QCOMPARE(guiao.ultimo().texto, t("gestao.sync_desbloquear_confirmar"));
    // Blocked flag 0, reason empty, history flag still 1, no backup file and no server request.
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("0"));
    QCOMPARE(bd.valor("SELECT valor FROM config WHERE chave = 'sync_bloqueado_motivo'").toString(), QString(""));
    QCOMPARE(bd.db()->configStr("sync_historico_verificado"), QString("1"));
    auto depois = contarTodasAsTabelas(bd.sql());
    depois.remove("config");
    QCOMPARE(depois, contagens);
    QCOMPARE(ficheirosExtra(bd), QStringList());
    QVERIFY(ligacao.servidor.pedidos().isEmpty());
    // After the unlock, the button and the blocked label are hidden.
    QVERIFY(desbloquear->isHidden());
    QVERIFY(filho<QLabel>(janela, "lblSyncBloqueado")->isHidden());
}

void TesteGestaoUtilitarios::desbloqueioRecusadoNomeiaADefinicao_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("inicio");
    // The opening sentence the warning must have in each language.
    QTest::newRow("pt") << "pt" << "Não foi possível gravar o desbloqueio do sincronismo.\n\n";
    QTest::newRow("en") << "en" << "Could not save the synchronisation unlock.\n\n";
    QTest::newRow("nl") << "nl" << "Kon het deblokkeren van de synchronisatie niet opslaan.\n\n";
}

// An unlock the store refused named the setting by its key,
// "(sync_bloqueado)": it is named in the operator's words.
void TesteGestaoUtilitarios::desbloqueioRecusadoNomeiaADefinicao()
{
    QFETCH(QString, lingua);
    QFETCH(QString, inicio);
    BdTeste bd;
    povoar(bd);
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    // Reason backup, so the unlock takes the plain path that only writes keys.
    bd.db()->configSet("sync_bloqueado_motivo", "backup");
    Ligacao ligacao(bd);
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(superUser(bd));
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    auto *desbloquear = filho<QPushButton>(janela, "btnDesbloquearSync");
    QVERIFY(desbloquear);
    // Triggers added after the page opened abort any insert or update of the sync_bloqueado key,
    // so the unlock's write fails.
    for (const char *quando : {"INSERT", "UPDATE"})
        bd.exec(QString("CREATE TRIGGER recusar_desbloqueio_%1 BEFORE %1 ON config WHEN NEW.chave = 'sync_bloqueado' "
                        "BEGIN SELECT RAISE(ABORT, 'recusado'); END").arg(quando));
    GuiaoDialogos guiao;
    guiao.clicar(t("app.sim"));
    desbloquear->click();

    // The confirmation and the warning.
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QVERIFY2(guiao.ultimo().texto.startsWith(inicio), qPrintable(guiao.ultimo().texto));
    // The setting's key must not appear in the message.
    QVERIFY2(!guiao.ultimo().texto.contains("sync_"), qPrintable(guiao.ultimo().texto));
    // The store stays blocked.
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("1"));
}

void TesteGestaoUtilitarios::limparEResincronizar_data()
{
    QTest::addColumn<int>("acao");
    QTest::addColumn<QStringList>("perguntas");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("chaveOk");
    // Unlocking after a numbering conflict asks one question and resetting the store asks two.
    // Each row gives the title of its boxes and the key of the final message, which takes the
    // backup path.
    QTest::newRow("desbloquear depois de um conflito de numeração")
        << int(Desbloquear) << QStringList{t("gestao.sync_desbloquear_confirmar_numeracao")}
        << t("gestao.sync_titulo_msg") << "gestao.sync_reset_numeracao_ok";
    QTest::newRow("repor esta loja")
        << int(ReporLoja) << QStringList{t("gestao.reset_loja_confirmar1"), t("gestao.reset_loja_confirmar2")}
        << t("gestao.reset_loja_titulo") << "gestao.reset_loja_ok";
}

// Backup, wipe, the three lock keys in order, then the history check and
// the run against the server.
void TesteGestaoUtilitarios::limparEResincronizar()
{
    QFETCH(int, acao);
    QFETCH(QStringList, perguntas);
    QFETCH(QString, titulo);
    QFETCH(QString, chaveOk);
    BdTeste bd;
    povoar(bd);
    registarEscritas(bd);
    Ligacao ligacao(bd);
    // The initial text tells "no request ever arrived" apart from an empty log.
    QStringList escritasNoPrimeiroPedido{"nenhum pedido"};
    // At the first request to the server, snapshots the write log, to show which writes came
    // before any network traffic.
    connect(&ligacao.servidor, &ServidorCentralTeste::pedidoRecebido, this, [&] {
        if (ligacao.servidor.pedidos().size() == 1)
            escritasNoPrimeiroPedido = escritas(bd);
    });
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(superUser(bd));
    // All pages are opened, so the sync page's state label and unlock button can be checked
    // afterwards.
    PaginasGestao::abrirTodas(janela);
    GuiaoDialogos guiao;
    for (int i = 0; i < perguntas.size(); ++i)
        guiao.clicar(t("app.sim"));
    guiao.clicar(t("app.ok"));
    filho<QPushButton>(janela, acao == Desbloquear ? "btnDesbloquearSync" : "btnResetLoja")->click();

    // The pre-wipe copy sits beside the database file, named with .bak_ and the frozen stamp.
    const QString backup = bd.caminho() + ".bak_" + CARIMBO;
    QCOMPARE(guiao.quantos(), perguntas.size() + 1);
    for (int i = 0; i < perguntas.size(); ++i) {
        QCOMPARE(guiao.registos().at(i).titulo, titulo);
        QCOMPARE(guiao.registos().at(i).texto, perguntas.at(i));
    }
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Information);
    QCOMPARE(guiao.ultimo().titulo, titulo);
    QCOMPARE(guiao.ultimo().texto, t(chaveOk, {{"backup", backup}}));

    // The copy holds the store as it was, lock included.
    QVERIFY(QFile::exists(backup));
    // The copy still has reason numeracao, so it was taken before the keys were cleared.
    QCOMPARE(configNoFicheiro(backup, "sync_bloqueado_motivo"), QString("numeracao"));
    QCOMPARE(bd.contar("docs"), 0);
    QCOMPARE(bd.contar("artigos"), 0);
    // The docs cursor is gone: read with the default "vazio", it returns that default.
    QCOMPARE(bd.db()->configStr("sync_cursor_docs", "vazio"), QString("vazio"));

    const QStringList todas = escritas(bd);
    // Position of the wipe in the log; the writes after it are checked in order.
    const int limpeza = todas.indexOf("docs apagados");
    QVERIFY(limpeza >= 0);
    // The server's store is empty: the history check marks the link as
    // checked without a question, before the run.
    QCOMPARE(todas.mid(limpeza + 1, 4), (QStringList{"sync_bloqueado=0", "sync_bloqueado_motivo=",
                                                     "sync_historico_verificado=0", "sync_historico_verificado=1"}));
    // At the first request the log held exactly the three writes after the wipe (flag 0, empty
    // reason, history 0). The history check's 1 came only after that request.
    QCOMPARE(escritasNoPrimeiroPedido.mid(limpeza + 1), todas.mid(limpeza + 1, 3));
    // The run starts with the ping and pulls for store 3.
    QCOMPARE(ligacao.servidor.rotasPedidas().first(), QString("GET /api/sync/ping.php"));
    QVERIFY2(ligacao.servidor.rotasPedidas().contains("GET /api/sync/pull.php?loja_id=3"),
             qPrintable(ligacao.servidor.rotasPedidas().join(", ")));
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("0"));
    // The sync state reads active, and the unlock button is hidden again.
    QCOMPARE(filho<QLabel>(janela, "lblSyncEstado")->text(), t("gestao.sync_ativo"));
    QVERIFY(filho<QPushButton>(janela, "btnDesbloquearSync")->isHidden());
}

void TesteGestaoUtilitarios::limpezaFalhada_data()
{
    QTest::addColumn<int>("acao");
    QTest::addColumn<bool>("falhaNoBackup"); // else the wipe fails
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("chave");
    const QString sync = t("gestao.sync_titulo_msg");
    const QString loja = t("gestao.reset_loja_titulo");
    // Each action fails once at the backup and once at the wipe, and each failure has its own
    // message key.
    QTest::newRow("desbloquear: backup") << int(Desbloquear) << true << sync << "gestao.sync_trocar_loja_erro_backup";
    QTest::newRow("desbloquear: limpeza") << int(Desbloquear) << false << sync << "gestao.sync_trocar_loja_erro_limpar";
    QTest::newRow("repor loja: backup") << int(ReporLoja) << true << loja << "gestao.reset_loja_erro_backup";
    QTest::newRow("repor loja: limpeza") << int(ReporLoja) << false << loja << "gestao.reset_loja_erro_limpar";
}

void TesteGestaoUtilitarios::limpezaFalhada()
{
    QFETCH(int, acao);
    QFETCH(bool, falhaNoBackup);
    QFETCH(QString, titulo);
    QFETCH(QString, chave);
    BdTeste bd;
    povoar(bd);
    const QString backup = bd.caminho() + ".bak_" + CARIMBO;
    QString motivo;
    if (falhaNoBackup) {
        // A copy of the same second is already there: never overwritten.
        QFile ocupado(backup);
        // An empty file with the backup's exact name, so the copy fails; the expected reason is
        // the copy error naming source and target.
        QVERIFY(ocupado.open(QIODevice::WriteOnly));
        motivo = QString("Falha ao copiar %1 para %2").arg(bd.caminho(), backup);
    } else {
        // A zone row and a trigger that aborts its deletion with "zonas presas", so the wipe fails
        // after the backup was made.
        bd.exec("INSERT INTO zonas (nome) VALUES ('Sala')");
        bd.exec("CREATE TRIGGER recusa BEFORE DELETE ON zonas BEGIN SELECT RAISE(ABORT, 'zonas presas'); END");
        motivo = "zonas presas";
    }
    Ligacao ligacao(bd);
    const auto contagens = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(superUser(bd));
    GuiaoDialogos guiao;
    // Two Yes answers for the reset or one for the unlock, then OK on the error.
    for (int i = 0; i < (acao == ReporLoja ? 2 : 1); ++i)
        guiao.clicar(t("app.sim"));
    guiao.clicar(t("app.ok"));
    executar(janela, acao);

    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    QCOMPARE(guiao.ultimo().titulo, titulo);
    const QString texto = guiao.ultimo().texto;
    QVERIFY2(texto.contains(motivo), qPrintable(texto));
    // With the backup failing, the message must open with the first 20 characters of the key's
    // text built with an empty error. With the wipe failing, it must open with everything that the
    // key's text has before the error, and it must name the backup that was made.
    if (falhaNoBackup)
        QVERIFY2(texto.startsWith(t(chave, {{"erro", ""}}).left(20)), qPrintable(texto));
    else
        QVERIFY2(texto.startsWith(t(chave, {{"erro", motivo}, {"backup", backup}}).section(motivo, 0, 0)),
                 qPrintable(texto));
    if (!falhaNoBackup)
        QVERIFY2(texto.contains(backup), qPrintable(texto));
    // Counts, config and requests are all unchanged, so the failed wipe must leave every row in
    // place.
    QCOMPARE(contarTodasAsTabelas(bd.sql()), contagens);
    QCOMPARE(configInteira(bd), config);
    QVERIFY(ligacao.servidor.pedidos().isEmpty());
}

void TesteGestaoUtilitarios::novaSerie_data()
{
    QTest::addColumn<QString>("atual"); // "-": no revision stored yet
    QTest::addColumn<QJsonObject>("resposta");
    QTest::addColumn<QString>("guardada");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("sincronismoAberto"); // the sync page was shown before
    const QString invalida = t("sync.erro_serie_revisao_invalida");
    // Revision 26 must show letter AA and revision 1 letter B. The refused answers keep the stored
    // revision and show the invalid-revision warning or the server's own error.
    QTest::newRow("26 é AA") << "25" << QJsonObject{{"ok", true}, {"serie_revisao", 26}} << "26"
                             << t("gestao.sync_nova_serie_sucesso", {{"letra", "AA"}}) << true;
    QTest::newRow("a primeira") << "-" << QJsonObject{{"ok", true}, {"serie_revisao", 1}} << "1"
                                << t("gestao.sync_nova_serie_sucesso", {{"letra", "B"}}) << true;
    // Same as the row before, but the sync page is opened only after the answer, so its series
    // label must be right on its first load.
    QTest::newRow("a primeira, página de sincronismo por abrir")
        << "-" << QJsonObject{{"ok", true}, {"serie_revisao", 1}} << "1"
        << t("gestao.sync_nova_serie_sucesso", {{"letra", "B"}}) << false;
    QTest::newRow("sem revisão") << "3" << QJsonObject{{"ok", true}} << "3" << invalida << true;
    QTest::newRow("igual à atual") << "5" << QJsonObject{{"ok", true}, {"serie_revisao", 5}} << "5" << invalida
                                   << true;
    QTest::newRow("abaixo da atual") << "5" << QJsonObject{{"ok", true}, {"serie_revisao", 4}} << "5" << invalida
                                     << true;
    QTest::newRow("servidor recusa") << "5" << QJsonObject{{"ok", false}, {"erro", "Loja suspensa"}} << "5"
                                     << "Loja suspensa" << true;
}

void TesteGestaoUtilitarios::novaSerie()
{
    QFETCH(QString, atual);
    QFETCH(QJsonObject, resposta);
    QFETCH(QString, guardada);
    QFETCH(QString, mensagem);
    QFETCH(bool, sincronismoAberto);
    BdTeste bd;
    // "-" leaves serie_revisao unset.
    if (atual != "-")
        bd.db()->configSet("serie_revisao", atual);
    Ligacao ligacao(bd);
    ligacao.servidor.responderJson("POST", "/api/sync/nova_serie.php", resposta);
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(superUser(bd));
    if (sincronismoAberto)
        PaginasGestao::abrirTodas(janela);
    else
        PaginasGestao::abrir(janela, GestaoWidget::PaginaConfiguracoes);
    auto *botao = filho<QPushButton>(janela, "btnNovaSerie");
    bool ativoDurante = true;
    // Records whether the button was enabled while the request was served; it must be disabled
    // then and enabled again afterwards.
    connect(&ligacao.servidor, &ServidorCentralTeste::pedidoRecebido, this,
            [&] { ativoDurante = botao->isEnabled(); });
    GuiaoDialogos guiao;
    guiao.clicar(t("app.sim"));
    guiao.clicar(t("app.sim"));
    guiao.clicar(t("app.ok"));
    botao->click();

    QCOMPARE(ligacao.servidor.rotasPedidas(), QStringList{"POST /api/sync/nova_serie.php"});
    QVERIFY(!ativoDurante);
    QVERIFY(botao->isEnabled());
    QCOMPARE(guiao.quantos(), 3);
    QCOMPARE(guiao.registos().at(0).texto, t("gestao.sync_nova_serie_confirmar1"));
    QCOMPARE(guiao.registos().at(1).texto, t("gestao.sync_nova_serie_confirmar2"));
    QCOMPARE(guiao.ultimo().titulo, t("gestao.sync_nova_serie_titulo"));
    QCOMPARE(guiao.ultimo().texto, mensagem);
    // A row counts as accepted when its stored value differs from the one before, with an unset
    // revision counting as 0. So "-" stored as 1 is accepted (1 ≠ 0), while 5 answered with 4 is
    // refused (5 = 5).
    const bool aceite = guardada != (atual == "-" ? "0" : atual);
    QCOMPARE(guiao.ultimo().icone, aceite ? QMessageBox::Information : QMessageBox::Warning);
    QCOMPARE(bd.db()->configStr("serie_revisao", "-"), aceite ? guardada : atual);
    if (!sincronismoAberto)
        PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    // The series label shows the letter the database reports now.
    QCOMPARE(filho<QLabel>(janela, "lblSyncSerie")->text(), bd.db()->serieLetraAtual());
}

void TesteGestaoUtilitarios::capturas_data()
{
    PainelTeste::casosDeCaptura();
}

// Pictures of the tab; taken only when VELMORANTE_CAPTURAS names a folder.
void TesteGestaoUtilitarios::capturas()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(superUser(bd));
    janela.retraduzir();
    janela.resize(tamanho);
    filho<QPushButton>(janela, "btnNavConfiguracoes")->click();
    // Index 4 of the configuration tabs is the utilities tab, fifth in the order
    // inglesNumaLojaPortuguesa lists.
    filho<QTabWidget>(janela, "tabsConfig")->setCurrentIndex(4);
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    PainelTeste::capturar(janela, "gestao_utilitarios_" + sufixo);
    // A second picture with an employee's rights, showing the locked buttons.
    janela.atualizarPermissoes(empregado(bd));
    PainelTeste::capturar(janela, "gestao_utilitarios_empregado_" + sufixo);
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    // Passes whenever no step aborted; the pictures are the output.
    QVERIFY(true);
}

void TesteGestaoUtilitarios::nadaCorreDuranteACopia_data()
{
    QTest::addColumn<int>("acao"); // -1: the manual backup
    QTest::newRow("backup manual") << -1;
    QTest::newRow("repor backup") << int(Repor);
    QTest::newRow("repor loja") << int(ReporLoja);
}

// The periodic synchronisation or a touch that falls due while a copy runs
// waits for it: nothing runs between a restore's close and reopening, nor
// between a reset's backup and its wipe. Only the reset's own run against
// the server, after the wipe, lets it in before the handler returns.
void TesteGestaoUtilitarios::nadaCorreDuranteACopia()
{
    QFETCH(int, acao);
    BdTeste bd;
    povoar(bd);
    Ligacao ligacao(bd);
    QString backup, erro;
    // A backup at INSTANTE for Repor to choose. The clock then moves one second, so the copies
    // taken during the test get a different stamp and do not collide with it.
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    Relogio::fixar(INSTANTE.addSecs(1));
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(superUser(bd));
    GuiaoDialogos guiao;
    if (acao < 0) {
        guiao.seguinte(escreverNome("fecho"));
    } else {
        guiao.clicar(t("app.sim"));
        if (acao == Repor)
            guiao.seguinte(GuiaoDialogos::escolherFicheiro(backup));
        guiao.clicar(t("app.sim"));
    }
    guiao.clicar(t("app.ok"));
    int docsQuandoCorreu = -1;
    // A zero-delay timer fires on the first turn of an event loop and records the document count
    // then. If the handler runs a nested loop before it returns, the timer fires inside the
    // handler; otherwise it fires only afterwards.
    QTimer::singleShot(0, [&] { docsQuandoCorreu = bd.contar("docs"); });
    acao < 0 ? janela.backupManualClicado() : executar(janela, acao);

    // Done (the reset's run against the server may add its own box after).
    const QList<GuiaoDialogos::Registo> caixas = guiao.registos();
    QVERIFY(std::any_of(caixas.cbegin(), caixas.cend(),
                        [](const GuiaoDialogos::Registo &r) { return r.icone == QMessageBox::Information; }));
    // For the store reset the timer must have fired during the handler, after the wipe (0
    // documents). For the backup and the restore it must not have fired before the handler
    // returned.
    QCOMPARE(docsQuandoCorreu, acao == ReporLoja ? 0 : -1);
    // Once control returns to the event loop, the timer fires in every row.
    QTRY_VERIFY(docsQuandoCorreu >= 0);
}

QTEST_MAIN(TesteGestaoUtilitarios)
#include "tst_GestaoUtilitarios.moc"
