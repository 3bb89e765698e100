/*
 * Drives the store-link tab of GestaoWidget: the card with server, shortened key, store id and
 * name; the import of a store file through btnImportarConfig; and the first-link history check
 * that sync now runs. Each test builds a Terminal (database, live WebSyncClient, a script of
 * dialog answers and the window) and one or two ServidorCentralTeste servers that answer the sync
 * endpoints. Dialog answers must be queued with guiao.seguinte, in the order the boxes appear,
 * before the button is clicked. The checks then read the dialog texts, the config table, each
 * server's request log, the backups on disk and the row counts of every table. init and cleanup
 * give each test a fresh InstalacaoTeste.
 */
#include "BdTeste.h"
#include "ContagemTabelas.h"
#include "CopiasTeste.h"
#include "DocsTeste.h"
#include "FalhaSqlite.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "InstalacaoTeste.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PartesDoTeste.h"
#include "PassosFalhados.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

// The store-link tab and the first-link history check, driven on the real
// widget against central servers on 127.0.0.1.
class TesteGestaoLoja : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test, so every test and data row starts on a new InstalacaoTeste.
    void init();
    void cleanup();
    void cartao_data();
    void cartao();
    void ficheiroRecusado_data();
    void ficheiroRecusado();
    void primeiraLigacao();
    void ligacaoNaoLidaDepoisDeImportar();
    void ligacaoNaoLidaDepoisDeImportarPar();
    void mesmaLojaVerificaDeNovo();
    void trocaDeLoja_data();
    void trocaDeLoja();
    void escritaRecusadaNaoDizImportado();
    void trocaComLimpezaRecusadaMantemDados();
    void verificacaoPrimeiraLigacao_data();
    void verificacaoPrimeiraLigacao();
    void capturasDeEcra_data();
    void capturasDeEcra();

private:
    // The import's steps from `primeiro`, every other one, each failed in turn.
    void varrerImportacao(int primeiro);

    // Owns the current installation; cleanup resets it to tear it down before the next test.
    std::unique_ptr<InstalacaoTeste> instalacao;
};

namespace {
using PainelTeste::filho;
using PainelTeste::textoDe;

QJsonObject linhaDoc(int numero)
{
    // One sold line: 2 units at 0.8 give the valor 1.6 that matches the document's tot_valor.
    return {{"tipo_doc", 1}, {"posto", 1}, {"numero", numero}, {"linha_f", 1}, {"codigo", "CAF"},
            {"designacao", "Café"}, {"unidade", "un"}, {"quantidade", 2}, {"com_iva", 1}, {"preco_unit", 0.8},
            {"iva", 23}, {"valor", 1.6}, {"opr", 1}};
}

// One document of a store's history as the server sends it.
QJsonObject docDoServidor(int id, const QString &uid, int numero)
{
    // The uid is what the restore checks read back ("h1,h2"), and the single line shares the
    // document's numero.
    return {{"id", id}, {"uid", uid}, {"tipo_doc", 1}, {"posto", 1}, {"numero", numero}, {"emitido", true},
            {"d_doc", "2026-03-30"}, {"h_doc", "12:00:00"}, {"num_cf", 0}, {"tot_liquido", 1.3},
            {"tot_iva", 0.3}, {"tot_valor", 1.6}, {"doc_serie", "260101A"}, {"doc_type", "FS"},
            {"anulado", false}, {"n_reimp", 0}, {"linhas", QJsonArray{linhaDoc(numero)}}};
}

QJsonObject historicoDeDoisDocs()
{
    // The body restaurar.php sends: two documents, which is the docs count 2 that the restore
    // success text expects.
    return {{"ok", true}, {"docs", QJsonArray{docDoServidor(1, "h1", 1), docDoServidor(2, "h2", 2)}}};
}

// A store of the central server: answers every request of an import and a run.
void prepararLoja(ServidorCentralTeste &s, int lojaId, const QString &nome, int docs)
{
    // docs_no_servidor decides the questions: 0 makes the store empty, so no restore question and
    // the empty-store change question; more asks about restoring or wiping.
    s.responderJson("GET", "/api/sync/ping.php",
                    {{"ok", true}, {"loja", nome}, {"docs_no_servidor", docs}, {"zonas_no_servidor", 0},
                     {"mesas_no_servidor", 0}});
    s.responderJson("POST", "/api/sync/push.php", {{"ok", true}});
    // pull and restaurar answer only for this loja_id in the query, so a request for another
    // store's id gets no scripted answer.
    s.responderJson("GET", "/api/sync/pull.php?loja_id=" + QByteArray::number(lojaId), {{"ok", true}});
    s.responderJson("GET", "/api/sync/verificar_numeracao.php", {{"ok", true}});
    s.responderJson("POST", "/api/sync/enviar_perfil_loja.php", {{"ok", true}, {"aplicado", true}});
    s.responderJson("POST", "/api/sync/zonas_mesas.php", {{"ok", true}, {"id", 50}});
    s.responderJson("GET", "/api/sync/restaurar.php?loja_id=" + QByteArray::number(lojaId), historicoDeDoisDocs());
}

QJsonObject ficheiroLoja(const QString &url, const QJsonValue &lojaId, const QString &nome)
{
    // Values are padded with spaces: url, key, nif and module are saved trimmed, while loja_nome
    // is saved and shown as given, spaces included.
    return {{"sync_servidor_url", " " + url + " "}, {"sync_api_key", " chave-nova-123 "}, {"sync_loja_id", lojaId},
            {"loja_nome", nome}, {"fiscal_modulo", " NL "}, {"loja_nif", " 555 "}, {"loja_slogan", "  "}};
}

QString escrever(const QString &pasta, const QByteArray &conteudo)
{
    const QString caminho = pasta + "/loja.json";
    QFile f(caminho);
    // A missing or short write stops the whole run, since a partial file would take the JSON
    // refusal path instead.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
        qFatal("could not write the store file");
    return caminho;
}

GuiaoDialogos::Acao fechar()
{
    // Accepts whatever box is shown; used for the information boxes after a question.
    return [](QDialog &) { return int(QDialog::Accepted); };
}

// Answers a question and notes which answer it offered by default.
GuiaoDialogos::Acao responder(bool sim, QStringList *omissoes = nullptr)
{
    // Clicks the button with the translated Yes or No text; the default is noted only when the box
    // is a QMessageBox that has one.
    return [sim, omissoes](QDialog &d) {
        auto *caixa = qobject_cast<QMessageBox *>(&d);
        if (omissoes && caixa && caixa->defaultButton())
            omissoes->append(caixa->defaultButton()->text());
        return GuiaoDialogos::clicarBotao(d, t(sim ? "app.sim" : "app.nao"));
    };
}

QStringList textos(const GuiaoDialogos &guiao)
{
    QStringList r;
    for (const GuiaoDialogos::Registo &registo : guiao.registos())
        r << (registo.classe == "QFileDialog" ? QStringLiteral("<ficheiro>") : registo.texto);
    return r;
}

QStringList backups(BdTeste &bd)
{
    // Backups are files named loja.sqlite.bak_* next to the database; an import that wipes data is
    // expected to leave one.
    return QDir(bd.pasta()).entryList({"loja.sqlite.bak_*"}, QDir::Files);
}

// The paths the server was asked for, without the query.
int pedidosA(const ServidorCentralTeste &s, const QByteArray &caminho)
{
    int n = 0;
    // A prefix match, so "/api/sync/pull.php" also counts "pull.php?loja_id=12".
    for (const PedidoRecebido &p : s.pedidos())
        n += p.caminho.startsWith(caminho) ? 1 : 0;
    return n;
}

// A terminal: a database, the live client, the scripted dialogs and the window.
struct Terminal {
    // Declared first so it is built before cliente and janela, which both take bd.db().
    BdTeste bd;
    WebSyncClient cliente{bd.db()};
    GuiaoDialogos guiao;
    GestaoWidget janela{bd.db()};

    Terminal()
    {
        // The live client is attached before any import, so an import can relink or keep it.
        janela.setSyncClient(&cliente);
        PaginasGestao::abrirConfiguracoes(janela);
    }

    void ligarA(ServidorCentralTeste &s, int lojaId, const QString &nome)
    {
        // Writes a complete old link straight into config, with nif 111, module PT and the check
        // settled, so the tests can tell kept values from the file's 555 and NL.
        auto *db = bd.db();
        db->configSet("sync_servidor_url", s.url());
        db->configSet("sync_api_key", "chave-antiga");
        db->configSet("sync_loja_id", QString::number(lojaId));
        db->configSet("loja_nome", nome);
        db->configSet("loja_nif", "111");
        db->configSet("fiscal_modulo", "PT");
        db->configSet("sync_historico_verificado", "1");
        QString erro;
        // The client must load the link from the database, or clienteLigadoA could not reach the
        // old server.
        QVERIFY2(cliente.carregarConfigDaBd(erro), qPrintable(erro));
    }

    void importar(const QByteArray &conteudo)
    {
        // The file choice is queued first; any answers for later boxes must already be queued
        // before this is called.
        guiao.seguinte(GuiaoDialogos::escolherFicheiro(escrever(bd.pasta(), conteudo)));
        filho<QPushButton>(janela, "btnImportarConfig")->click();
    }
    void importar(const QJsonObject &ficheiro) { importar(QJsonDocument(ficheiro).toJson()); }

    // Which server the live client talks to now.
    bool clienteLigadoA(ServidorCentralTeste &s)
    {
        // The outcome of testarLigacao is ignored: exactly one new ping on this server is what
        // shows the client is linked to it.
        const int antes = pedidosA(s, "/api/sync/ping.php");
        QString erro;
        cliente.testarLigacao(erro);
        return pedidosA(s, "/api/sync/ping.php") == antes + 1;
    }
};
} // namespace

void TesteGestaoLoja::init()
{
    instalacao = std::make_unique<InstalacaoTeste>();
}

void TesteGestaoLoja::cleanup()
{
    instalacao.reset();
}

void TesteGestaoLoja::cartao_data()
{
    // An id of "0" or an empty one both show the not-configured text; the key shows its first 8
    // characters plus "…", so "abcdefghijklmnop" becomes "abcdefgh…" and "abc" becomes "abc…"; an
    // empty name shows "—".
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("lojaId");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QStringList>("mostrado");

    const QString nada = t("gestao.sync_nao_configurado");
    QTest::newRow("sem ligação") << "" << "" << "0" << "" << QStringList{nada, nada, nada, "—"};
    QTest::newRow("loja vazia") << "" << "" << "" << "" << QStringList{nada, nada, nada, "—"};
    QTest::newRow("ligado") << "http://127.0.0.1:9" << "abcdefghijklmnop" << "12" << "Café Central"
                            << QStringList{"http://127.0.0.1:9", "abcdefgh…", "12", "Café Central"};
    QTest::newRow("chave curta") << "http://127.0.0.1:9" << "abc" << "3" << ""
                                 << QStringList{"http://127.0.0.1:9", "abc…", "3", "—"};
}

void TesteGestaoLoja::cartao()
{
    QFETCH(QString, url);
    QFETCH(QString, chave);
    QFETCH(QString, lojaId);
    QFETCH(QString, nome);
    BdTeste bd;
    bd.db()->configSet("sync_servidor_url", url);
    bd.db()->configSet("sync_api_key", chave);
    bd.db()->configSet("sync_loja_id", lojaId);
    bd.db()->configSet("loja_nome", nome);
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    // The labels are filled only by atualizarTudo, after the settings page is open.
    janela.atualizarTudo();
    QTEST((QStringList{textoDe(janela, "lblLojaServidor"), textoDe(janela, "lblLojaApiKey"), textoDe(janela, "lblLojaId"),
                       textoDe(janela, "lblLojaNome")}),
          "mostrado");
}

void TesteGestaoLoja::ficheiroRecusado_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("chave");

    // Starts from a valid file and either removes the member, when given Undefined, or replaces
    // its value.
    const auto com = [](const char *membro, const QJsonValue &valor) {
        QJsonObject o{{"sync_servidor_url", "http://127.0.0.1:9"}, {"sync_api_key", "k"}, {"sync_loja_id", 12}};
        if (valor.isUndefined())
            o.remove(QLatin1String(membro));
        else
            o.insert(QLatin1String(membro), valor);
        return QJsonDocument(o).toJson();
    };
    const QString campos = "gestao.sync_importar_erro_campos";
    // The id must be a JSON number that is a positive whole number within 32 bits: text, 12.5, 0,
    // 4294967296 and a missing id all give the fields error.
    QTest::newRow("id como texto") << com("sync_loja_id", "12") << campos;
    QTest::newRow("id fracionário") << com("sync_loja_id", 12.5) << campos;
    QTest::newRow("id zero") << com("sync_loja_id", 0) << campos;
    QTest::newRow("id fora de 32 bits") << com("sync_loja_id", 4294967296.0) << campos;
    QTest::newRow("sem id") << com("sync_loja_id", QJsonValue::Undefined) << campos;
    QTest::newRow("sem servidor") << com("sync_servidor_url", QJsonValue::Undefined) << campos;
    QTest::newRow("servidor em branco") << com("sync_servidor_url", "   ") << campos;
    QTest::newRow("chave não textual") << com("sync_api_key", 5) << campos;
    // Broken JSON and an array at the top level give the JSON error rather than the fields error.
    QTest::newRow("JSON mal formado") << QByteArray("{\"sync_loja_id\": ") << "gestao.sync_importar_erro_json";
    QTest::newRow("lista em vez de objeto") << QByteArray("[1, 2]") << "gestao.sync_importar_erro_json";
}

// A refused file writes nothing and asks the server nothing.
void TesteGestaoLoja::ficheiroRecusado()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, chave);
    Terminal terminal;
    const QStringList antes = terminal.bd.configuracao();
    terminal.importar(conteudo);
    // Only the file dialog and one warning box, with the sync message title, appear.
    QCOMPARE(textos(terminal.guiao), (QStringList{"<ficheiro>", t(chave)}));
    QCOMPARE(terminal.guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(terminal.guiao.ultimo().titulo, t("gestao.sync_titulo_msg"));
    // The config is compared as a whole, so no key may be written, not even partly.
    QCOMPARE(terminal.bd.configuracao(), antes);
}

// A terminal never linked takes the store at once: link, identity, module,
// the pushes to the empty store, the check and the first run.
void TesteGestaoLoja::primeiraLigacao()
{
    ServidorCentralTeste loja;
    // The store has no documents, so the check settles without a question.
    prepararLoja(loja, 12, "Café Central", 0);
    Terminal terminal;
    // The telephone is saved padded and must reach the profile trimmed to "210 000 000".
    terminal.bd.db()->configSet("loja_telefone", " 210 000 000 ");
    // A zone, so the push of zones and tables to the empty store has something to send.
    terminal.bd.exec("INSERT INTO zonas (nome, ordem) VALUES ('Sala', 1)");
    QSignalSpy nome(&terminal.janela, &GestaoWidget::nomeLojaAtualizado);
    terminal.importar(ficheiroLoja(loja.url(), 12.0, "  Café Central  "));

    // The success text carries the name as given, spaces included, and the url trimmed.
    const QString ok = t("gestao.sync_importar_ok",
                         {{"loja", "  Café Central  "}, {"id", "12"}, {"url", loja.url()}});
    QCOMPARE(textos(terminal.guiao), (QStringList{"<ficheiro>", ok}));
    auto *db = terminal.bd.db();
    QCOMPARE(db->configStr("sync_servidor_url"), loja.url());
    QCOMPARE(db->configStr("sync_api_key"), QString("chave-nova-123"));
    QCOMPARE(db->configStr("sync_loja_id"), QString("12"));
    QCOMPARE(db->configStr("loja_nome"), QString("  Café Central  "));
    QCOMPARE(db->configStr("loja_nif"), QString("555"));
    QCOMPARE(db->configStr("fiscal_modulo"), QString("NL"));
    // The window signals the new name once, with the spaces kept.
    QCOMPARE(nome.size(), 1);
    QCOMPARE(nome.at(0).at(0).toString(), QString("  Café Central  "));
    // The empty store got this terminal's profile and zones; the check found
    // no documents and settled without a question.
    const QList<PedidoRecebido> &pedidos = loja.pedidos();
    const auto perfil = std::find_if(pedidos.begin(), pedidos.end(), [](const PedidoRecebido &p) {
        return p.caminho == "/api/sync/enviar_perfil_loja.php";
    });
    QVERIFY(perfil != pedidos.end());
    QCOMPARE(perfil->json().value("nif").toString(), QString("555"));
    QCOMPARE(perfil->json().value("telefone").toString(), QString("210 000 000"));
    // The profile push already uses the key from the file, not the old one.
    QCOMPARE(perfil->cabecalho("Authorization"), QByteArray("Bearer chave-nova-123"));
    QVERIFY(pedidosA(loja, "/api/sync/zonas_mesas.php") >= 1);
    QCOMPARE(db->configStr("sync_historico_verificado"), QString("1"));
    // One pull: the first run that follows the import.
    QCOMPARE(pedidosA(loja, "/api/sync/pull.php"), 1);
    QVERIFY(terminal.cliente.configurado());
    // The card now shows the new key cut to "chave-no…".
    QCOMPARE(textoDe(terminal.janela, "lblLojaApiKey"), QString("chave-no…"));
    QCOMPARE(textoDe(terminal.janela, "lblLojaId"), QString("12"));
    // Nothing was wiped on this path, so no backup was made.
    QVERIFY(backups(terminal.bd).isEmpty());
}

// A first link imported with each read statement's step failing in turn:
// the live client is linked only to the store the database holds (read on a
// connection of its own), or linked to none with the disk named, never left
// on a link the store no longer holds with nothing said. The steps are swept
// in two halves, the odd and the even ones, each a function of its own, so
// that the program's parts share the sweep; each half reaches a failed read
// of the new link after it was written.
void TesteGestaoLoja::ligacaoNaoLidaDepoisDeImportar()
{
    varrerImportacao(1);
}

void TesteGestaoLoja::ligacaoNaoLidaDepoisDeImportarPar()
{
    varrerImportacao(2);
}

void TesteGestaoLoja::varrerImportacao(int primeiro)
{
    // Run 0 fails nothing and counts the read steps; later runs fail step k, where k goes
    // primeiro, primeiro + 2, … up to that count; with primeiro 1 and 7 steps: 0, 1, 3, 5, 7.
    int passos = 0;
    bool alcancada = false;
    for (int k = 0; k == 0 || k <= passos; k = k == 0 ? primeiro : k + 2) {
        ServidorCentralTeste loja;
        prepararLoja(loja, 12, "Café Central", 0);
        Terminal terminal;
        {
            // The failure lives only inside this block, so the checks below read the outcome
            // normally; the step count must be taken before it ends.
            PassosFalhados falha(k);
            terminal.importar(ficheiroLoja(loja.url(), 12, "Café Central"));
            if (k == 0)
                passos = falha.contados();
        }
        // Reads the saved store id through a connection of its own on the database file, not
        // through the code under test.
        const QString guardada =
            CopiasTeste::lerEm(terminal.bd.caminho(), "SELECT valor FROM config WHERE chave = 'sync_loja_id'").toString();
        const QStringList vistos = textos(terminal.guiao);
        const bool discoDito = std::any_of(vistos.cbegin(), vistos.cend(),
                                           [](const QString &texto) { return FalhaSqlite::falhaDoDisco(texto); });
        // The case text (step, saved id, every box) is shown when a check fails.
        const QByteArray caso = QByteArray::number(k) + ": " + guardada.toUtf8() + " | " + vistos.join(" | ").toUtf8();
        // The unfailed run must count some steps, save "12" and leave the client linked.
        if (k == 0)
            QVERIFY2(passos > 0 && guardada == "12" && terminal.cliente.configurado(), caso.constData());
        if (terminal.cliente.configurado()) {
            // A linked client must have "12" saved and must actually ping this store.
            QVERIFY2(guardada == "12" && terminal.clienteLigadoA(loja), caso.constData());
        } else {
            // An unlinked client is accepted only with no id saved, "0" saved, or a box that names
            // a disk failure.
            QVERIFY2(guardada.isEmpty() || guardada == "0" || discoDito, caso.constData());
            // Notes a run where "12" was already written, the client stayed unlinked and the disk
            // was named, so that path is proven to be reached.
            alcancada = alcancada || (guardada == "12" && discoDito);
        }
    }
    // Some run failed a read of the new link after it was written.
    QVERIFY(alcancada);
}

// The same store again: no change question, and the check asks once more
// (Yes by default); No leaves it unsettled and the run still happens.
void TesteGestaoLoja::mesmaLojaVerificaDeNovo()
{
    ServidorCentralTeste loja;
    // The store has 5 documents and the terminal is already linked to it with one local document,
    // so the restore question comes up again.
    prepararLoja(loja, 12, "Café Central", 5);
    Terminal terminal;
    terminal.ligarA(loja, 12, "Café Central");
    DocsTeste::inserirDoc(terminal.bd, {{"numero", 1}});
    QStringList omissoes;
    terminal.guiao.seguinte(GuiaoDialogos::escolherFicheiro(
        escrever(terminal.bd.pasta(), QJsonDocument(ficheiroLoja(loja.url(), 12, "Café Central")).toJson())));
    // After the file: the success box is closed and the restore question answered No, noting its
    // default.
    terminal.guiao.seguinte(fechar());
    terminal.guiao.seguinte(responder(false, &omissoes));
    filho<QPushButton>(terminal.janela, "btnImportarConfig")->click();

    const QStringList vistos = textos(terminal.guiao);
    QCOMPARE(vistos.size(), 3);
    QCOMPARE(vistos.at(1), t("gestao.sync_importar_ok", {{"loja", "Café Central"}, {"id", "12"}, {"url", loja.url()}}));
    QCOMPARE(vistos.at(2), t("gestao.sync_restaurar_pergunta", {{"loja", "Café Central"}}));
    QCOMPARE(omissoes, QStringList{t("app.sim")});
    // ligarA had settled the check; this No leaves it at 0, the local document untouched and one
    // pull still made.
    QCOMPARE(terminal.bd.db()->configStr("sync_historico_verificado"), QString("0"));
    QCOMPARE(terminal.bd.contar("docs"), 1);
    QCOMPARE(pedidosA(loja, "/api/sync/pull.php"), 1);
}

void TesteGestaoLoja::trocaDeLoja_data()
{
    QTest::addColumn<int>("docsNaNova");   // documents of the new store on its server; -1: unreachable
    QTest::addColumn<bool>("pendente");    // an unsent document of the old store
    QTest::addColumn<bool>("sim");         // the answer to the change question
    QTest::addColumn<QStringList>("chaves"); // the boxes after the file dialog, by key
    QTest::addColumn<bool>("ligadaANova");
    QTest::addColumn<bool>("dadosMantidos");
    QTest::addColumn<bool>("comBackup");

    // Each row has exactly one change question; a row expecting the restore question answers it
    // No.
    QTest::newRow("loja vazia, manter dados")
        << 0 << false << true
        << QStringList{"gestao.sync_trocar_loja_vazia_pergunta", "gestao.sync_trocar_loja_vazia_ok",
                       "gestao.sync_importar_ok"}
        << true << true << false;
    QTest::newRow("loja vazia, abandonada") << 0 << false << false
                                            << QStringList{"gestao.sync_trocar_loja_vazia_pergunta"} << false
                                            << true << false;
    QTest::newRow("loja vazia com pendentes: só a limpeza") << 0 << true << false
        << QStringList{"erro.manter_dados_com_pendentes", "gestao.sync_trocar_loja_pergunta"} << false << true
        << false;
    QTest::newRow("loja com documentos, limpar")
        << 4 << false << true
        << QStringList{"gestao.sync_trocar_loja_pergunta", "gestao.sync_trocar_loja_ok", "gestao.sync_importar_ok",
                       "gestao.sync_restaurar_pergunta"}
        << true << false << true;
    QTest::newRow("loja com documentos, abandonada") << 4 << false << false
                                                     << QStringList{"gestao.sync_trocar_loja_pergunta"} << false
                                                     << true << false;
    QTest::newRow("servidor novo inacessível: pergunta de limpeza") << -1 << false << false
        << QStringList{"gestao.sync_trocar_loja_pergunta"} << false << true << false;
}

// A change of store: the new store is asked through a client of its own, the
// live client keeps the old store while the questions are open, and an
// abandoned change leaves everything as it was.
void TesteGestaoLoja::trocaDeLoja()
{
    QFETCH(int, docsNaNova);
    QFETCH(bool, pendente);
    QFETCH(bool, sim);
    QFETCH(QStringList, chaves);
    QFETCH(bool, ligadaANova);
    QFETCH(bool, dadosMantidos);
    QFETCH(bool, comBackup);

    ServidorCentralTeste antiga;
    ServidorCentralTeste nova;
    // The old store 7 reports 9 documents; the new store 12 has the row's count, or answers its
    // ping with 503.
    prepararLoja(antiga, 7, "Loja Antiga", 9);
    if (docsNaNova >= 0)
        prepararLoja(nova, 12, "Loja Nova", docsNaNova);
    else
        nova.responderJson("GET", "/api/sync/ping.php", {{"ok", false}, {"erro", "fechada"}}, 503);
    Terminal terminal;
    terminal.ligarA(antiga, 7, "Loja Antiga");
    terminal.bd.exec("INSERT INTO artigos (designacao) VALUES ('Bica')");
    terminal.bd.exec("INSERT INTO zonas (nome, ordem) VALUES ('Esplanada', 1)");
    const int doc = DocsTeste::inserirDoc(terminal.bd, {{"numero", 1}});
    // Setting sync_cursor_docs to the document's id marks it sent; without it the old store has a
    // pending document.
    if (!pendente)
        terminal.bd.db()->configSet("sync_cursor_docs", QString::number(doc));
    // Snapshots of config and of every table's row count, compared whole when the change is
    // abandoned.
    const QStringList configAntes = terminal.bd.configuracao();
    const QMap<QString, int> tabelasAntes = contarTodasAsTabelas(terminal.bd.sql());

    bool emCursoNaPergunta = false;
    bool clienteNaAntiga = false;
    QStringList omissoes;
    terminal.guiao.seguinte(GuiaoDialogos::escolherFicheiro(
        escrever(terminal.bd.pasta(), QJsonDocument(ficheiroLoja(nova.url(), 12, "Loja Nova")).toJson())));
    for (const QString &chave : chaves) {
        // Change questions get the row's answer and record, while open, whether an import is in
        // progress and whether the live client still pings the old store; the restore question
        // gets No; every other box is closed.
        if (chave.endsWith("_pergunta") && chave != "gestao.sync_restaurar_pergunta") {
            // sim is captured by value and the rest by reference, since the locals outlive the
            // click that runs the script.
            terminal.guiao.seguinte([&, sim](QDialog &d) {
                emCursoNaPergunta = terminal.janela.importacaoEmCurso();
                clienteNaAntiga = terminal.clienteLigadoA(antiga);
                return responder(sim, &omissoes)(d);
            });
        } else if (chave == "gestao.sync_restaurar_pergunta") {
            terminal.guiao.seguinte(responder(false));
        } else {
            terminal.guiao.seguinte(fechar());
        }
    }
    filho<QPushButton>(terminal.janela, "btnImportarConfig")->click();

    const QStringList bak = backups(terminal.bd);
    QCOMPARE(bak.size(), comBackup ? 1 : 0);
    const QVariantMap valores{{"anterior", "Loja Antiga"}, {"nova", "Loja Nova"}, {"loja", "Loja Nova"},
                              {"id", "12"}, {"url", nova.url()}, {"n", 1},
                              {"backup", comBackup ? terminal.bd.pasta() + "/" + bak.value(0) : QString()}};
    QStringList esperados{"<ficheiro>"};
    for (const QString &chave : chaves)
        esperados << t(chave, valores);
    QCOMPARE(textos(terminal.guiao), esperados);
    QVERIFY(emCursoNaPergunta);
    QVERIFY(clienteNaAntiga);
    // The one change question of each row must offer No by default.
    QCOMPARE(omissoes, QStringList{t("app.nao")});
    QVERIFY(!terminal.janela.importacaoEmCurso());

    auto *db = terminal.bd.db();
    QCOMPARE(terminal.clienteLigadoA(nova), ligadaANova);
    QCOMPARE(terminal.clienteLigadoA(antiga), !ligadaANova);
    // An abandoned change must leave config and every table's row count exactly as they were.
    if (!ligadaANova) {
        QCOMPARE(terminal.bd.configuracao(), configAntes);
        QCOMPARE(contarTodasAsTabelas(terminal.bd.sql()), tabelasAntes);
        return;
    }
    QCOMPARE(db->configStr("sync_loja_id"), QString("12"));
    // Rows that keep data still have the article and the document; rows that wipe have neither.
    QCOMPARE(terminal.bd.contar("artigos"), dadosMantidos ? 1 : 0);
    QCOMPARE(terminal.bd.contar("docs"), dadosMantidos ? 1 : 0);
    // Kept data keep their identity and module, and the new store gets them.
    QCOMPARE(db->configStr("loja_nif"), dadosMantidos ? QString("111") : QString("555"));
    QCOMPARE(db->configStr("fiscal_modulo"), dadosMantidos ? QString("PT") : QString("NL"));
    QCOMPARE(pedidosA(nova, "/api/sync/enviar_perfil_loja.php"), dadosMantidos ? 1 : 0);
    QCOMPARE(pedidosA(nova, "/api/sync/zonas_mesas.php") > 0, dadosMantidos);
    // Kept data come with a settled check; after a wipe the restore question was answered No,
    // leaving it at 0.
    QCOMPARE(db->configStr("sync_historico_verificado"), dadosMantidos ? QString("1") : QString("0"));
    QCOMPARE(pedidosA(nova, "/api/sync/pull.php"), 1);
}

// A write the database refuses: the failure is shown, never "imported", and
// the client keeps the link it had.
void TesteGestaoLoja::escritaRecusadaNaoDizImportado()
{
    ServidorCentralTeste loja;
    prepararLoja(loja, 12, "Café Central", 0);
    Terminal terminal;
    // A fresh Terminal has no sync_loja_id row, so the import's write is an INSERT and this
    // trigger aborts it.
    terminal.bd.exec("CREATE TRIGGER recusa BEFORE INSERT ON config WHEN NEW.chave = 'sync_loja_id' "
                     "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    const QStringList antes = terminal.bd.configuracao();
    QSignalSpy nome(&terminal.janela, &GestaoWidget::nomeLojaAtualizado);
    terminal.importar(ficheiroLoja(loja.url(), 12, "Café Central"));

    const QStringList vistos = textos(terminal.guiao);
    QCOMPARE(vistos.size(), 2);
    // Translating with an empty erro gives the text up to the database's message, so startsWith
    // checks the fixed part.
    QVERIFY2(vistos.at(1).startsWith(t("erro.config_loja_gravar", {{"erro", ""}})), qPrintable(vistos.at(1)));
    QCOMPARE(terminal.guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(terminal.bd.configuracao(), antes);
    QCOMPARE(nome.size(), 0);
    QVERIFY(!terminal.cliente.configurado());
    // The server got no request at all, not even the profile push or a ping.
    QVERIFY(loja.pedidos().isEmpty());
}

// A change of store that wipes this terminal: the wipe goes with the new
// link, so a refused link leaves the old store's data and link as they were.
void TesteGestaoLoja::trocaComLimpezaRecusadaMantemDados()
{
    ServidorCentralTeste antiga;
    ServidorCentralTeste nova;
    prepararLoja(antiga, 7, "Loja Antiga", 9);
    // The new store has documents, so the change question is the wiping one.
    prepararLoja(nova, 12, "Loja Nova", 4);
    Terminal terminal;
    terminal.ligarA(antiga, 7, "Loja Antiga");
    terminal.bd.exec("INSERT INTO artigos (designacao) VALUES ('Bica')");
    const int doc = DocsTeste::inserirDoc(terminal.bd, {{"numero", 1}});
    terminal.bd.db()->configSet("sync_cursor_docs", QString::number(doc));
    // ligarA already wrote sync_loja_id, so both INSERT and UPDATE of it are refused, whichever
    // the import uses.
    for (const char *quando : {"INSERT", "UPDATE"})
        terminal.bd.exec(QString("CREATE TRIGGER recusa_%1 BEFORE %1 ON config WHEN NEW.chave = 'sync_loja_id' "
                                 "BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                             .arg(quando));
    const QStringList configAntes = terminal.bd.configuracao();
    const QMap<QString, int> tabelasAntes = contarTodasAsTabelas(terminal.bd.sql());

    terminal.guiao.seguinte(GuiaoDialogos::escolherFicheiro(
        escrever(terminal.bd.pasta(), QJsonDocument(ficheiroLoja(nova.url(), 12, "Loja Nova")).toJson())));
    terminal.guiao.seguinte(responder(true));
    terminal.guiao.seguinte(fechar());
    filho<QPushButton>(terminal.janela, "btnImportarConfig")->click();

    const QStringList vistos = textos(terminal.guiao);
    QCOMPARE(vistos.size(), 3);
    QCOMPARE(vistos.at(1), t("gestao.sync_trocar_loja_pergunta", {{"anterior", "Loja Antiga"}, {"nova", "Loja Nova"}}));
    QVERIFY2(vistos.at(2).startsWith(t("erro.config_loja_gravar", {{"erro", ""}})), qPrintable(vistos.at(2)));
    // The backup from before the wipe remains, yet every table count and config value is as
    // before.
    QCOMPARE(backups(terminal.bd).size(), 1);
    QCOMPARE(contarTodasAsTabelas(terminal.bd.sql()), tabelasAntes);
    QCOMPARE(terminal.bd.configuracao(), configAntes);
    // The live client stays on the old store and the new store is never pulled.
    QVERIFY(terminal.clienteLigadoA(antiga));
    QCOMPARE(pedidosA(nova, "/api/sync/pull.php"), 0);
}

void TesteGestaoLoja::verificacaoPrimeiraLigacao_data()
{
    QTest::addColumn<int>("docsNoServidor"); // -1: the server cannot be reached
    QTest::addColumn<QString>("restauro");   // "ok", "recusado" (the server refuses), "falha" (writing it fails)
    QTest::addColumn<bool>("sim");
    QTest::addColumn<QStringList>("chaves");
    QTest::addColumn<bool>("verificado");
    QTest::addColumn<bool>("restaurado");
    QTest::addColumn<bool>("comBackup");

    // An empty store settles without a question; an unreachable one stays unsettled; when the
    // history cannot be written the data are as before but a backup is left.
    QTest::newRow("loja vazia: sem pergunta") << 0 << "ok" << true << QStringList{} << true << false << false;
    QTest::newRow("servidor inacessível") << -1 << "ok" << true << QStringList{} << false << false << false;
    QTest::newRow("não") << 3 << "ok" << false << QStringList{"gestao.sync_restaurar_pergunta"} << false << false
                         << false;
    QTest::newRow("restauro bem sucedido")
        << 3 << "ok" << true << QStringList{"gestao.sync_restaurar_pergunta", "gestao.sync_restaurar_ok"} << true
        << true << true;
    QTest::newRow("histórico recusado pelo servidor: nada apagado")
        << 3 << "recusado" << true << QStringList{"gestao.sync_restaurar_pergunta", "gestao.sync_restaurar_erro"}
        << false << false << false;
    QTest::newRow("histórico que não se grava: dados como antes")
        << 3 << "falha" << true << QStringList{"gestao.sync_restaurar_pergunta", "gestao.sync_restaurar_erro"}
        << false << false << true;
}

// Sync now runs the first-link check, then the run, whatever the check did.
void TesteGestaoLoja::verificacaoPrimeiraLigacao()
{
    QFETCH(int, docsNoServidor);
    QFETCH(QString, restauro);
    QFETCH(bool, sim);
    QFETCH(QStringList, chaves);
    QFETCH(bool, verificado);
    QFETCH(bool, restaurado);
    QFETCH(bool, comBackup);

    ServidorCentralTeste loja;
    // qMax keeps an unreachable row prepared as an empty store; its ping is then replaced with a
    // 503.
    prepararLoja(loja, 12, "Café Central", qMax(0, docsNoServidor));
    if (docsNoServidor < 0)
        loja.substituir("GET", "/api/sync/ping.php", RespostaGuiao{503, "{}", "application/json", 0, false, false, {}});
    if (restauro == "recusado")
        loja.substituir("GET", "/api/sync/restaurar.php?loja_id=12", RespostaGuiao{200, R"({"ok":false,"erro":"sem histórico"})", "application/json", 0, false, false, {}});
    Terminal terminal;
    terminal.ligarA(loja, 12, "Café Central");
    auto *db = terminal.bd.db();
    // The check is reset so sync now runs it; loja_morada shows whether the identity survives a
    // restore.
    db->configSet("sync_historico_verificado", "0");
    db->configSet("loja_morada", "Rua Nova 1");
    terminal.bd.exec("INSERT INTO artigos (designacao) VALUES ('Artigo de teste')");
    DocsTeste::inserirDoc(terminal.bd, {{"numero", 1}});
    if (restauro == "falha")
        terminal.bd.exec("CREATE TRIGGER recusa BEFORE INSERT ON docs WHEN NEW.uid = 'h2' "
                         "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    const QString docsAntes = terminal.bd.valor("SELECT group_concat(uid) FROM docs").toString();

    QStringList omissoes;
    for (const QString &chave : chaves)
        terminal.guiao.seguinte(chave.endsWith("_pergunta") ? responder(sim, &omissoes) : fechar());
    QString erro;
    // The client is reloaded so it runs on the config edited above.
    QVERIFY2(terminal.cliente.carregarConfigDaBd(erro), qPrintable(erro));
    PaginasGestao::abrir(terminal.janela, GestaoWidget::PaginaSincronismo);
    terminal.janela.atualizarTudo();
    filho<QPushButton>(terminal.janela, "btnSyncAgora")->click();

    QStringList vistos = textos(terminal.guiao);
    // The run's own failure box (an unreachable server) is not the check's.
    if (docsNoServidor < 0 && !vistos.isEmpty())
        vistos.removeLast();
    QCOMPARE(vistos.size(), chaves.size());
    for (int i = 0; i < chaves.size(); ++i) {
        // Only the text before the first ':' is compared, so error details after it do not matter;
        // restaurar_ok is compared whole below.
        const QString primeiraParte = t(chaves.at(i), {{"loja", "Café Central"}, {"docs", 2}, {"consultas", 0}})
                                          .section(':', 0, 0);
        QVERIFY2(vistos.at(i).startsWith(primeiraParte), qPrintable(vistos.at(i)));
    }
    if (chaves.contains("gestao.sync_restaurar_ok"))
        QCOMPARE(vistos.last(), t("gestao.sync_restaurar_ok", {{"docs", 2}, {"consultas", 0}}));
    if (!omissoes.isEmpty())
        QCOMPARE(omissoes, QStringList{t("app.sim")});
    QCOMPARE(db->configBool("sync_historico_verificado", false), verificado);
    QCOMPARE(backups(terminal.bd).size(), comBackup ? 1 : 0);
    // The run follows the check whatever the answer, except when the server cannot be reached.
    QCOMPARE(pedidosA(loja, "/api/sync/pull.php"), docsNoServidor < 0 ? 0 : 1);
    if (restaurado) {
        // After a restore the documents are the server's two, in order by numero, articles are
        // wiped, identity kept and nothing is pending.
        QCOMPARE(terminal.bd.valor("SELECT group_concat(uid) FROM (SELECT uid FROM docs ORDER BY numero)").toString(),
                 QString("h1,h2"));
        QCOMPARE(terminal.bd.contar("artigos"), 0);
        // The shop identity survives the wipe that came with the history.
        QCOMPARE(db->configStr("loja_nome"), QString("Café Central"));
        QCOMPARE(db->configStr("loja_morada"), QString("Rua Nova 1"));
        QCOMPARE(db->syncContarPendentes().docs, 0);
    } else {
        // Without a restore the local documents, the article and the address are as they were.
        QCOMPARE(terminal.bd.valor("SELECT group_concat(uid) FROM docs").toString(), docsAntes);
        QCOMPARE(terminal.bd.contar("artigos"), 1);
        QCOMPARE(db->configStr("loja_morada"), QString("Rua Nova 1"));
    }
}

void TesteGestaoLoja::capturasDeEcra_data()
{
    PainelTeste::casosDeCaptura();
}

void TesteGestaoLoja::capturasDeEcra()
{
    // lingua and tamanho used below come from INICIAR_CAPTURA.
    INICIAR_CAPTURA();
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    bd.db()->configSet("sync_servidor_url", "https://central.velmorante.example/lojas");
    bd.db()->configSet("sync_api_key", "f34d2e6f3839a111");
    bd.db()->configSet("sync_loja_id", "12");
    bd.db()->configSet("loja_nome", "Café Central");
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    // Permissions for user 6, inserted above, are set before translating, sizing and navigating.
    janela.atualizarPermissoes(6);
    janela.retraduzir();
    janela.resize(tamanho);
    filho<QPushButton>(janela, "btnNavConfiguracoes")->click();
    // The second tab of tabsConfig is selected before the capture.
    filho<QTabWidget>(janela, "tabsConfig")->setCurrentIndex(1);
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    PainelTeste::capturar(janela, "gestao_loja_" + sufixo);
    // Opening and capturing the page shows no dialog.
    QCOMPARE(guiao.quantos(), 0);
}

QTEST_MAIN_EM_PARTES(TesteGestaoLoja)
#include "tst_GestaoLoja.moc"
