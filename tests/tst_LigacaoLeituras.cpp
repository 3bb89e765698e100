#include "BdTeste.h"
#include "CopiasTeste.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "InstalacaoTeste.h"
#include "InstrucoesDasLeituras.h"
#include "LeiturasEmSequencia.h"
#include "LigacaoTeste.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PartesDoTeste.h"
#include "PassosFalhados.h"
#include "WebSyncClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

// The acts of the store link that decide on a stored value, tapped while
// the store's disk fails one read at a time (EIO), as SQLite's own I/O-error
// tests do, with SQLite's own cache and with a cache of one page, so that
// reads inside writes and reads SQLite would answer from memory reach the
// disk: the import of another store's configuration (the stored link decides
// whether the change asks, backs up and wipes), the Unblock button (the
// block's reason decides between a plain unlock and a wipe) and a new series
// (the stored revision decides whether the server's is new). Each run either
// shows what the run with no fault showed, or one box that names the disk;
// either way the store holds what the run with no fault left, read on a
// connection of its own.
class TesteLigacaoLeituras : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importarOutraLoja_data();
    void importarOutraLoja();
    void desbloquear_data();
    void desbloquear();
    void novaSerie_data();
    void novaSerie();
    void importarPeloQml_data();
    void importarPeloQml();

private:
    std::unique_ptr<InstalacaoTeste> instalacao;
};

namespace {
using PainelTeste::filho;

// What one tap showed and left: its boxes (title, text), the store before
// and after it, and whether the server was asked anything.
struct Desfecho {
    QStringList caixas;
    QString antes;
    QString guardado;
    bool servidorPerguntado = false;

    QByteArray descrito() const
    {
        return (caixas.join(" / ") + " | " + guardado + (servidorPerguntado ? " | server asked" : "")).toUtf8();
    }
};

// The configuration (but the test server's address, a new port each run)
// and the count of documents, read on a connection of its own.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho, "SELECT (SELECT group_concat(chave || '=' || valor, ';') FROM "
                                       "(SELECT chave, valor FROM config WHERE chave <> 'sync_servidor_url' "
                                       "ORDER BY chave)) || '|' || (SELECT count(*) FROM docs)")
        .toString();
}

QStringList caixas(const GuiaoDialogos &guiao)
{
    QStringList r;
    for (const GuiaoDialogos::Registo &c : guiao.registos())
        r << c.titulo + ": " + c.texto;
    return r;
}

// One terminal for one run: a store linked to store 3 of the test server,
// the management window of its super user on the page that holds `botao`.
struct Terminal {
    BdTeste bd;
    LigacaoTeste ligacao{bd.db(), {{"ok", true}, {"loja", "Loja Nova"}, {"docs_no_servidor", 5}}};
    GuiaoDialogos guiao;
    GestaoWidget janela{bd.db()};

    Terminal()
    {
        bd.db()->configSet("sync_servidor_url", ligacao.servidor.url());
        bd.db()->configSet("sync_api_key", "k");
        bd.db()->configSet("sync_loja_id", "3");
        bd.db()->configSet("loja_nome", "Loja Antiga");
        bd.db()->configSet("sync_historico_verificado", "1");
        DocsTeste::inserirDoc(bd, {{"numero", 7}});
    }
    void abrir(GestaoWidget::Pagina pagina)
    {
        janela.setSyncClient(&ligacao.cliente);
        janela.atualizarPermissoes(PaginasGestao::GERENTE);
        PaginasGestao::abrir(janela, pagina);
        janela.show();
    }
    // Taps `botao` with the store's `k`-th read failing (none with 0) and
    // leaves in `d` the boxes shown and what the store holds; the statement
    // of each read goes to `onde` when given. The reads the tap made.
    int tocarComFalha(QPushButton *botao, int k, Desfecho &d, QStringList *onde)
    {
        bd.exec("PRAGMA shrink_memory");
        int contadas = 0;
        {
            LeiturasEmSequencia falha(bd.pasta(), k);
            std::optional<InstrucoesDasLeituras> instrucoes;
            if (onde)
                instrucoes.emplace(bd.sql(), falha);
            QTest::mouseClick(botao, Qt::LeftButton);
            contadas = falha.contadas();
            if (instrucoes)
                *onde = instrucoes->porLeitura();
        }
        d.caixas = caixas(guiao);
        d.guardado = guardado(bd.caminho());
        return contadas;
    }
};

// The sweep: `correr` makes one run on a fresh terminal, its `k`-th read
// failing (none with 0), and gives the reads counted and what it showed and
// left, with the statement of each read when `onde` is given. Each run is
// as with no fault (a later box may name the disk, for the page read again
// after the act), or, after the questions it asked before the fault, one
// box naming the disk over the store as it was before the tap. The reads of the run with no fault must reach `leituraAlcancada`;
// `antesDoServidor` names the reads a refusal on which asks the server nothing.
using Corrida = std::function<int(int k, Desfecho &d, QString &pasta, QStringList *onde)>;

void cadaLeitura(const Corrida &correr, const QString &leituraAlcancada, const QString &antesDoServidor = {})
{
    Desfecho semFalha;
    QString pasta;
    QStringList onde;
    const int leituras = correr(0, semFalha, pasta, &onde);
    QVERIFY2(leituras > 0, "the act read nothing from the disk, or its button was not found");
    QVERIFY2(!onde.filter(leituraAlcancada).isEmpty(), qPrintable(onde.join('\n')));
    for (int k = 1; k <= leituras; ++k) {
        Desfecho d;
        correr(k, d, pasta, nullptr);
        const QByteArray caso = QByteArray::number(k) + " (" + onde.value(k - 1).left(90).toUtf8() + "): " + d.descrito()
                                + "\n  without fault: " + semFalha.descrito();
        const auto nomeiaODisco = [&](const QString &caixa) { return caixa.contains(inicioDaFalhaDoDisco(pasta)); };
        if (d.guardado == semFalha.guardado && d.caixas.mid(0, semFalha.caixas.size()) == semFalha.caixas
            && std::all_of(d.caixas.begin() + semFalha.caixas.size(), d.caixas.end(), nomeiaODisco))
            continue;
        // Refused: the questions asked before the fault, then one box.
        int perguntas = 0;
        while (perguntas < d.caixas.size() - 1 && d.caixas.at(perguntas) == semFalha.caixas.value(perguntas))
            ++perguntas;
        QVERIFY2(d.caixas.size() == perguntas + 1 && nomeiaODisco(d.caixas.last()), caso.constData());
        QVERIFY2(d.guardado == d.antes, caso.constData());
        if (!antesDoServidor.isEmpty() && onde.value(k - 1).contains(antesDoServidor))
            QVERIFY2(!d.servidorPerguntado, caso.constData());
    }
}

// A store configuration file for store 12, in a folder of its own.
QString ficheiroLoja(const QTemporaryDir &pasta)
{
    const QByteArray conteudo =
        QJsonDocument(QJsonObject{{"sync_servidor_url", "http://127.0.0.1:9/nova"},
                                  {"sync_api_key", "chave-nova"},
                                  {"sync_loja_id", 12},
                                  {"loja_nome", "Loja Nova"}})
            .toJson();
    const QString caminho = pasta.filePath("loja.json");
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
        qFatal("could not write the store file");
    return caminho;
}
} // namespace

void TesteLigacaoLeituras::init()
{
    instalacao = std::make_unique<InstalacaoTeste>();
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

void TesteLigacaoLeituras::cleanup()
{
    WebSyncClient::definirFornecedorInterfaces({});
    instalacao.reset();
}

void TesteLigacaoLeituras::importarOutraLoja_data()
{
    QTest::addColumn<int>("paginasEmCache"); // 0: SQLite's own
    QTest::newRow("cache do SQLite") << 0;
    QTest::newRow("cache de uma página") << 1;
}

// A terminal linked to store 3, with a sale, imports store 12's file: with
// no fault the change asks first, and the manager answers No. A link that
// could not be read never links the terminal to the other store unasked,
// without its backup and its wipe.
void TesteLigacaoLeituras::importarOutraLoja()
{
    QFETCH(int, paginasEmCache);
    const QTemporaryDir pastaFicheiro;
    const QString ficheiro = ficheiroLoja(pastaFicheiro);
    cadaLeitura(
        [&](int k, Desfecho &d, QString &pasta, QStringList *onde) {
            Terminal terminal;
            terminal.abrir(GestaoWidget::PaginaConfiguracoes);
            pasta = terminal.bd.pasta();
            if (paginasEmCache > 0)
                terminal.bd.exec(QStringLiteral("PRAGMA cache_size = %1").arg(paginasEmCache));
            d.antes = guardado(terminal.bd.caminho());
            std::optional<LeiturasEmSequencia> falha;
            std::optional<InstrucoesDasLeituras> instrucoes;
            int contadas = 0;
            const auto desarmar = [&] {
                if (!falha)
                    return;
                contadas = falha->contadas();
                if (instrucoes)
                    *onde = instrucoes->porLeitura();
                instrucoes.reset();
                falha.reset();
            };
            // The reads from the file chosen to the change's question.
            terminal.guiao.seguinte([&](QDialog &dialogo) {
                const int r = GuiaoDialogos::escolherFicheiro(ficheiro)(dialogo);
                terminal.bd.exec("PRAGMA shrink_memory");
                falha.emplace(pasta, k);
                if (onde)
                    instrucoes.emplace(terminal.bd.sql(), *falha);
                return r;
            });
            terminal.guiao.seguinte([&](QDialog &dialogo) {
                desarmar();
                return GuiaoDialogos::clicarBotao(dialogo, t("app.nao"));
            });
            auto *importar = filho<QPushButton>(terminal.janela, "btnImportarConfig");
            if (!importar)
                return -1;
            QTest::mouseClick(importar, Qt::LeftButton);
            desarmar();
            d.caixas = caixas(terminal.guiao).mid(1); // after the file dialog
            d.guardado = guardado(terminal.bd.caminho());
            return contadas;
        },
        QStringLiteral("'sync_loja_id'"));
}

void TesteLigacaoLeituras::desbloquear_data()
{
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<int>("paginasEmCache");
    for (const int paginas : {0, 1}) {
        const char *cache = paginas ? "cache de uma página" : "cache do SQLite";
        QTest::addRow("conflito de numeração, %s", cache) << "numeracao" << paginas;
        QTest::addRow("reposição de backup, %s", cache) << "backup" << paginas;
    }
}

// The super user taps Unblock and answers No to its question: with no fault
// the question is the one of the block's reason. A reason that could not be
// read never asks the other question (a conflict unlocked without its wipe).
void TesteLigacaoLeituras::desbloquear()
{
    QFETCH(QString, motivo);
    QFETCH(int, paginasEmCache);
    cadaLeitura(
        [&](int k, Desfecho &d, QString &pasta, QStringList *onde) {
            Terminal terminal;
            terminal.bd.db()->configSet("sync_bloqueado", "1");
            terminal.bd.db()->configSet("sync_bloqueado_motivo", motivo);
            terminal.abrir(GestaoWidget::PaginaSincronismo);
            pasta = terminal.bd.pasta();
            if (paginasEmCache > 0)
                terminal.bd.exec(QStringLiteral("PRAGMA cache_size = %1").arg(paginasEmCache));
            auto *botao = filho<QPushButton>(terminal.janela, "btnDesbloquearSync");
            if (!botao || botao->isHidden())
                return -1;
            d.antes = guardado(terminal.bd.caminho());
            terminal.guiao.clicar(t("app.nao"));
            return terminal.tocarComFalha(botao, k, d, onde);
        },
        QStringLiteral("'sync_bloqueado_motivo'"));
}

void TesteLigacaoLeituras::novaSerie_data()
{
    QTest::addColumn<int>("revisaoNoServidor");
    QTest::addColumn<int>("paginasEmCache");
    for (const int paginas : {0, 1}) {
        const char *cache = paginas ? "cache de uma página" : "cache do SQLite";
        QTest::addRow("revisão nova, %s", cache) << 9 << paginas;
        QTest::addRow("revisão antiga recusada, %s", cache) << 3 << paginas;
    }
}

// The terminal is on revision 5; the super user starts a new series and the
// server answers `revisaoNoServidor`. A revision that could not be read is
// no revision 0: an old one never passes, and the server is not asked.
void TesteLigacaoLeituras::novaSerie()
{
    QFETCH(int, revisaoNoServidor);
    QFETCH(int, paginasEmCache);
    cadaLeitura(
        [&](int k, Desfecho &d, QString &pasta, QStringList *onde) {
            Terminal terminal;
            terminal.bd.db()->configSet("serie_revisao", "5");
            terminal.ligacao.servidor.responderJson("POST", "/api/sync/nova_serie.php",
                                                    {{"ok", true}, {"serie_revisao", revisaoNoServidor}});
            terminal.abrir(GestaoWidget::PaginaConfiguracoes);
            pasta = terminal.bd.pasta();
            if (paginasEmCache > 0)
                terminal.bd.exec(QStringLiteral("PRAGMA cache_size = %1").arg(paginasEmCache));
            auto *botao = filho<QPushButton>(terminal.janela, "btnNovaSerie");
            if (!botao)
                return -1;
            d.antes = guardado(terminal.bd.caminho());
            terminal.guiao.clicar(t("app.sim"));
            terminal.guiao.clicar(t("app.sim"));
            const int contadas = terminal.tocarComFalha(botao, k, d, onde);
            d.servidorPerguntado = !terminal.ligacao.servidor.pedidos().isEmpty();
            return contadas;
        },
        QStringLiteral("'serie_revisao'"), QStringLiteral("SELECT valor FROM config WHERE chave='serie_revisao'"));
}

void TesteLigacaoLeituras::importarPeloQml_data()
{
    QTest::addColumn<bool>("ligado"); // to store 3, with a sale; else a new terminal
    QTest::newRow("ligado a outra loja: pergunta") << true;
    QTest::newRow("primeira ligação: grava o módulo fiscal") << false;
}

// The QML import of store 12's file, each read statement's step failed in
// turn, as one answered from SQLite's cache would be: it answers as with no
// fault, or names the disk with the store as it was. An unread link never
// links the terminal without the change's question; an unread count of
// sales never leaves the file's fiscal module out of a link told as done.
void TesteLigacaoLeituras::importarPeloQml()
{
    QFETCH(bool, ligado);
    const QTemporaryDir pastaFicheiro;
    QJsonObject conteudo{{"sync_servidor_url", "http://127.0.0.1:9/nova"}, {"sync_api_key", "chave-nova"},
                         {"sync_loja_id", 12}, {"loja_nome", "Loja Nova"}, {"fiscal_modulo", "NL"}};
    const QString ficheiro = pastaFicheiro.filePath("loja.json");
    {
        QFile f(ficheiro);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(conteudo).toJson());
    }
    QString semFalha;
    QStringList falhadas;
    int passos = 0;
    for (int k = 0; k == 0 || k <= passos; ++k) {
        BdTeste bd;
        if (ligado) {
            bd.db()->configSet("sync_loja_id", "3");
            bd.db()->configSet("loja_nome", "Loja Antiga");
            DocsTeste::inserirDoc(bd, {{"numero", 7}});
        }
        const QString antes = guardado(bd.caminho());
        QVariantMap r;
        {
            PassosFalhados falha(k);
            r = bd.db()->importarConfigJsonQml(ficheiro);
            if (k == 0)
                passos = falha.contados();
            else
                falhadas << falha.falhada();
        }
        const QString resposta = QStringLiteral("%1 %2 %3")
                                     .arg(r.value("ok").toBool())
                                     .arg(r.value("precisaTrocarLoja").toBool())
                                     .arg(r.value("erro").toString());
        const QString depois = guardado(bd.caminho());
        if (k == 0) {
            QVERIFY2(passos > 0, qPrintable(resposta));
            QCOMPARE(r.value("ok").toBool(), !ligado);
            QCOMPARE(r.value("precisaTrocarLoja").toBool(), ligado);
            semFalha = resposta + " | " + depois;
            continue;
        }
        const QByteArray caso = QByteArray::number(k) + " (" + falhadas.last().toUtf8() + "): " + resposta.toUtf8()
                                + " | " + depois.toUtf8() + "\n  without fault: " + semFalha.toUtf8();
        if (resposta + " | " + depois == semFalha)
            continue;
        QVERIFY2(!r.value("ok").toBool() && !r.value("precisaTrocarLoja").toBool(), caso.constData());
        QVERIFY2(r.value("erro").toString().contains(inicioDaFalhaDoDisco(bd.pasta())), caso.constData());
        QVERIFY2(depois == antes, caso.constData());
    }
    QVERIFY2(!falhadas.filter(ligado ? QStringLiteral("FROM config") : QStringLiteral("FROM docs")).isEmpty(),
             qPrintable(falhadas.join('\n')));
}

QTEST_MAIN_EM_PARTES(TesteLigacaoLeituras)
#include "tst_LigacaoLeituras.moc"
