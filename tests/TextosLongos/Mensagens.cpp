#include "CasosTextoLongo.h"

#include "Dialogos.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "MainWindow.h"
#include "PaginasGestao.h"
#include "ServidorCentralTeste.h"
#include "TextoQuebravel.h"
#include "WebSyncClient.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int LOJA_NOVA = 12;

// The management window under the main window's sheet. Kept over a case's
// runs.
struct Gestao {
    QWidget moldura;
    GestaoWidget *janela = nullptr;

    explicit Gestao(ContextoTextoLongo &c)
    {
        moldura.setStyleSheet(MainWindow::estiloGlobal());
        auto *layout = new QVBoxLayout(&moldura);
        layout->setContentsMargins(0, 0, 0, 0);
        janela = new GestaoWidget(c.bd.db(), &moldura);
        layout->addWidget(janela);
    }
};

// The synchronisation client the terminal gives the window, made first so
// that it outlives the window.
struct Cliente {
    WebSyncClient cliente;
    explicit Cliente(ContextoTextoLongo &c) : cliente(c.bd.db()) {}
};

struct GestaoLigada : Cliente, Gestao {
    explicit GestaoLigada(ContextoTextoLongo &c) : Cliente(c), Gestao(c) { janela->setSyncClient(&cliente); }
};

// The management window filling the screen as the seeded manager (a super
// user) on the settings page; the message boxes of its handlers open over
// it.
GestaoWidget *abrirGestao(ContextoTextoLongo &c, Gestao &g)
{
    PaginasGestao::abrirConfiguracoes(*g.janela);
    if (!c.mostrarNoEcra(g.moldura))
        return nullptr;
    return g.janela;
}

// The text a message box showed, as it stood when it was checked.
GuiaoDialogos::Acao guardarTexto(QString &texto)
{
    return [&texto](QDialog &d) {
        if (auto *caixa = qobject_cast<QMessageBox *>(&d))
            texto = TextoQuebravel::semQuebras(caixa->text());
        return int(QDialog::Rejected);
    };
}

// ---- the store link -------------------------------------------------------

// A store of the central server on 127.0.0.1 named `nome`, with `docs`
// documents: answers an import and the run that follows it.
void prepararLoja(ServidorCentralTeste &s, const QString &nome, int docs)
{
    s.responderJson("GET", "/api/sync/ping.php",
                    {{"ok", true}, {"loja", nome}, {"docs_no_servidor", docs}, {"zonas_no_servidor", 0},
                     {"mesas_no_servidor", 0}});
    s.responderJson("POST", "/api/sync/push.php", {{"ok", true}});
    s.responderJson("GET", "/api/sync/pull.php?loja_id=" + QByteArray::number(LOJA_NOVA), {{"ok", true}});
    s.responderJson("GET", "/api/sync/verificar_numeracao.php", {{"ok", true}});
    s.responderJson("POST", "/api/sync/enviar_perfil_loja.php", {{"ok", true}, {"aplicado", true}});
    s.responderJson("POST", "/api/sync/zonas_mesas.php", {{"ok", true}, {"id", 50}});
}

// The store's configuration file, naming the store with the long text.
QString ficheiroDaLoja(ContextoTextoLongo &c, const QString &url)
{
    const QJsonObject loja{{"sync_servidor_url", url}, {"sync_api_key", "chave-nova"}, {"sync_loja_id", LOJA_NOVA},
                           {"loja_nome", c.texto}};
    const QString caminho = c.bd.pasta() + QStringLiteral("/loja.json");
    QFile f(caminho);
    const QByteArray conteudo = QJsonDocument(loja).toJson();
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        qFatal("could not write the store file");
    return caminho;
}

// The terminal linked to store 7 under the long name, on this server.
void ligarLojaAntiga(ContextoTextoLongo &c, const ServidorCentralTeste &s)
{
    auto *db = c.bd.db();
    db->configSet(QStringLiteral("sync_servidor_url"), s.url());
    db->configSet(QStringLiteral("sync_api_key"), QStringLiteral("chave-antiga"));
    db->configSet(QStringLiteral("sync_loja_id"), QStringLiteral("7"));
    db->configSet(QStringLiteral("loja_nome"), c.texto);
    db->configSet(QStringLiteral("sync_historico_verificado"), QStringLiteral("1"));
}

// The store link card, stored address and name as long as the text.
void cartaoDaLoja(ContextoTextoLongo &c)
{
    c.bd.db()->configSet(QStringLiteral("sync_servidor_url"), c.texto);
    c.bd.db()->configSet(QStringLiteral("sync_api_key"), QStringLiteral("chave-da-loja"));
    c.bd.db()->configSet(QStringLiteral("sync_loja_id"), QStringLiteral("12"));
    c.bd.db()->configSet(QStringLiteral("loja_nome"), c.texto);
    Gestao &g = c.janelas<Gestao>();
    QVERIFY(abrirGestao(c, g));
    auto *abas = g.janela->findChild<QTabWidget *>(QStringLiteral("tabsConfig"));
    QVERIFY(abas);
    abas->setCurrentIndex(1);
    QVERIFY(c.textoPresente(abas->currentWidget()));
    c.verificar(&g.moldura, QStringLiteral("store link card"));
}

// Imports the store's file on the window; `caixas` answer what follows the
// file dialog, in order.
void importar(ContextoTextoLongo &c, const QList<GuiaoDialogos::Acao> &caixas, int docsNoServidor,
              bool ligadoAntes)
{
    ServidorCentralTeste servidor;
    prepararLoja(servidor, c.texto, docsNoServidor);
    if (ligadoAntes)
        ligarLojaAntiga(c, servidor);
    // The client linked as this run's store says.
    GestaoLigada &g = c.janelas<GestaoLigada>();
    QString erro;
    QVERIFY2(g.cliente.carregarConfigDaBd(erro), qPrintable(erro));
    GestaoWidget *janela = abrirGestao(c, g);
    QVERIFY(janela);
    c.guiao.seguinte(GuiaoDialogos::escolherFicheiro(ficheiroDaLoja(c, servidor.url())));
    for (const GuiaoDialogos::Acao &caixa : caixas)
        c.guiao.seguinte(caixa);
    janela->findChild<QTabWidget *>(QStringLiteral("tabsConfig"))->setCurrentIndex(1);
    auto *botao = janela->findChild<QPushButton *>(QStringLiteral("btnImportarConfig"));
    QVERIFY(botao);
    botao->click();
}

// A first link: "Configuration imported: <name> …".
void importacaoFeita(ContextoTextoLongo &c)
{
    QString mostrado;
    importar(c, {c.verificarDialogo(QStringLiteral("import done"), guardarTexto(mostrado))}, 0, false);
    QVERIFY2(mostrado.contains(c.texto), qPrintable(mostrado));
}

// A change to a store with documents: back up and wipe, between two names.
void trocaDeLoja(ContextoTextoLongo &c)
{
    QString mostrado;
    importar(c, {c.verificarDialogo(QStringLiteral("store change question"), guardarTexto(mostrado))}, 5, true);
    QVERIFY2(mostrado.contains(c.texto), qPrintable(mostrado));
}

// A change to a store without documents: keep the local data.
void trocaParaLojaVazia(ContextoTextoLongo &c)
{
    QString mostrado;
    importar(c, {c.verificarDialogo(QStringLiteral("empty store question"), guardarTexto(mostrado))}, 0, true);
    QVERIFY2(mostrado.contains(c.texto), qPrintable(mostrado));
}

// A first link to a store with sales: its history, named by the server.
void restaurarHistorico(ContextoTextoLongo &c)
{
    QString mostrado;
    const GuiaoDialogos::Acao fechar = [](QDialog &) { return int(QDialog::Accepted); };
    importar(c, {fechar, c.verificarDialogo(QStringLiteral("history question"), guardarTexto(mostrado))}, 5, false);
    QVERIFY2(mostrado.contains(c.texto), qPrintable(mostrado));
}

// ---- backups and the restore ----------------------------------------------

// A file in the backups folder named with the long text.
QString backupComNome(ContextoTextoLongo &c, const QByteArray &conteudo)
{
    QDir(c.bd.pasta()).mkpath(QStringLiteral("backups"));
    const QString caminho = c.bd.pasta() + QStringLiteral("/backups/") + c.texto + QStringLiteral(".sqlite");
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        qFatal("could not write the backup");
    return caminho;
}

// The restore's handler up to the file, then `caixas`.
void repor(ContextoTextoLongo &c, const QString &backup, const QList<GuiaoDialogos::Acao> &caixas)
{
    GestaoWidget *janela = abrirGestao(c, c.janelas<Gestao>());
    QVERIFY(janela);
    c.guiao.clicar(t(QStringLiteral("app.sim")));
    c.guiao.seguinte(GuiaoDialogos::escolherFicheiro(backup));
    for (const GuiaoDialogos::Acao &caixa : caixas)
        c.guiao.seguinte(caixa);
    janela->reporBackupClicado();
}

// "Restore backup "<name>.sqlite"? …": the name whole, with its quote.
void perguntaDeReposicao(ContextoTextoLongo &c)
{
    const QString backup = backupComNome(c, QByteArray("x"));
    QString mostrado;
    repor(c, backup, {c.verificarDialogo(QStringLiteral("restore question"), guardarTexto(mostrado))});
    QVERIFY2(mostrado.contains(c.texto + QStringLiteral(".sqlite\"")), qPrintable(mostrado));
}

// A file that is no database: its refusal quotes the whole path.
void recusaDaReposicao(ContextoTextoLongo &c)
{
    const QString backup = backupComNome(c, QByteArray("isto não é uma base de dados"));
    QString mostrado;
    repor(c, backup,
          {[](QDialog &d) { return GuiaoDialogos::clicarBotao(d, t(QStringLiteral("app.sim"))); },
           c.verificarDialogo(QStringLiteral("restore refusal"), guardarTexto(mostrado))});
    QVERIFY2(mostrado.contains(backup), qPrintable(mostrado));
}

// A refusal carrying a hundred of SQLite's problems, as its check may
// return them: the box keeps within the screen, its text cut with "…".
void recusaComMotivoLongo(ContextoTextoLongo &c)
{
    QStringList motivo;
    for (int pagina = 1001; pagina <= 1100; ++pagina)
        motivo << QStringLiteral("*** in database main ***\nPage %1 is never used").arg(pagina);
    const QString backup = c.bd.pasta() + QStringLiteral("/backups/") + c.texto + QStringLiteral(".sqlite");
    GestaoWidget *janela = abrirGestao(c, c.janelas<Gestao>());
    QVERIFY(janela);
    QString mostrado;
    c.guiao.seguinte(c.verificarDialogo(QStringLiteral("refusal with SQLite's problems"), guardarTexto(mostrado)));
    Dialogos::avisar(janela, t(QStringLiteral("comum.erro")),
                     t(QStringLiteral("erro.backup_invalido"),
                       {{QStringLiteral("caminho"), backup}, {QStringLiteral("motivo"), motivo.join(QLatin1Char('\n'))}}));
    QVERIFY2(mostrado.contains(backup), qPrintable(mostrado));
    QVERIFY2(mostrado.endsWith(QStringLiteral("…")), qPrintable(mostrado));
}

// "✓ Backup created successfully:" and the new file's whole path, its name
// typed long (blanks become "_", so the path is one unbroken word).
void backupCriado(ContextoTextoLongo &c)
{
    GestaoWidget *janela = abrirGestao(c, c.janelas<Gestao>());
    QVERIFY(janela);
    const QString texto = c.texto;
    c.guiao.seguinte(GuiaoDialogos::noDialogo<QInputDialog>([texto](QInputDialog &pedido) {
        pedido.setTextValue(texto);
        return int(QDialog::Accepted);
    }));
    QString mostrado;
    c.guiao.seguinte(c.verificarDialogo(QStringLiteral("backup created"), guardarTexto(mostrado)));
    janela->backupManualClicado();
    QVERIFY2(mostrado.contains(QString(c.texto).replace(QLatin1Char(' '), QLatin1Char('_'))), qPrintable(mostrado));
}

// ---- the main window ------------------------------------------------------

// The exit question over the main window, whose header names the shop.
void perguntaDeSaida(ContextoTextoLongo &c)
{
    c.bd.db()->configSet(QStringLiteral("loja_nome"), c.texto);
    MainWindow janela(c.bd.db());
    QVERIFY(c.mostrarNoEcra(janela));
    QVERIFY(c.textoPresente(&janela));
    QString mostrado;
    c.guiao.seguinte(c.verificarDialogo(QStringLiteral("exit question"), guardarTexto(mostrado)));
    janela.close();
    QCOMPARE(mostrado, t(QStringLiteral("app.sair_pergunta")));
    QVERIFY(janela.isVisible());
}
} // namespace

QList<CasoTextoLongo> casosMensagens()
{
    return {
        {QStringLiteral("store link card"), QStringLiteral("server address and store name"), cartaoDaLoja},
        {QStringLiteral("store import done"), QStringLiteral("store name"), importacaoFeita},
        {QStringLiteral("store change question"), QStringLiteral("store names"), trocaDeLoja},
        {QStringLiteral("empty store question"), QStringLiteral("store names"), trocaParaLojaVazia},
        {QStringLiteral("history question"), QStringLiteral("store name"), restaurarHistorico},
        {QStringLiteral("restore question"), QStringLiteral("backup name"), perguntaDeReposicao},
        {QStringLiteral("restore refusal"), QStringLiteral("backup name"), recusaDaReposicao},
        {QStringLiteral("restore refusal"), QStringLiteral("SQLite's problems"), recusaComMotivoLongo},
        {QStringLiteral("backup created"), QStringLiteral("backup name"), backupCriado},
        {QStringLiteral("exit question"), QStringLiteral("shop name"), perguntaDeSaida},
    };
}
