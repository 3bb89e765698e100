/*
 * Qt Test cases for the management window's synchronisation page, each built on its own BdTeste
 * database and, where a run is needed, a WebSyncClient either merely configured or linked to the
 * local test server through Ligacao. Every test function stores settings and rows first, then
 * creates a GestaoWidget, hands it the client, opens the page with PaginasGestao and checks its
 * labels, buttons and tables. GuiaoDialogos records the message boxes a click raises so their
 * icon, title and text can be compared. The helpers seed a partly sent history, measure column
 * widths against their contents and flatten pending counters into a comparable list.
 */
#include "BdTeste.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "InstalacaoTeste.h"
#include "LarguraEcra.h"
#include "LigacaoTeste.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "Relogio.h"
#include "ServidorCentralTeste.h"
#include "Tinta.h"
#include "WebSyncClient.h"

#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

// The synchronisation page against a real database file and the central
// server on 127.0.0.1.
class TesteGestaoSincronismo : public QObject
{
    Q_OBJECT
private slots:
    // Qt runs this before each test function, so every test starts with a fresh installation.
    void init();
    // Runs after each test function and drops that installation before the next one is built.
    void cleanup();
    void estado_data();
    void estado();
    void imagensSemLigacaoConfigurada();
    void pendentesEDocumentos();
    void colunasAoConteudo_data();
    void colunasAoConteudo();
    void documentoDeSerieLongaNumaLinha_data();
    void documentoDeSerieLongaNumaLinha();
    void contagensDaPaginaComoAsSeparadas_data();
    void contagensDaPaginaComoAsSeparadas();
    void sincronizarAgora_data();
    void sincronizarAgora();
    void imagensComFalhas();
    void respostaComMarcacaoMostradaComoTexto_data();
    void respostaComMarcacaoMostradaComoTexto();
    void paginaConstruidaDepois_data();
    void paginaConstruidaDepois();
    void desbloquearInteiroNoEcraPequeno_data();
    void desbloquearInteiroNoEcraPequeno();
    void capturasDeEcra_data();
    void capturasDeEcra();

private:
    // Owned for the length of one test function only: created in init and released in cleanup.
    std::unique_ptr<InstalacaoTeste> instalacao;
};

namespace {
using PainelTeste::filho;
using PainelTeste::textoDe;

// A client linked to store 3 of the test server, which answers a whole run.
struct Ligacao : LigacaoTeste {
    // Builds the link on the database of bd, so bd must be constructed first.
    explicit Ligacao(BdTeste &bd)
        : LigacaoTeste(bd.db())
    {
        // Sync now asks about the store's history only until it has been settled.
        bd.db()->configSet(QStringLiteral("sync_historico_verificado"), QStringLiteral("1"));
    }
    // The server's highest number of document type 1 in this terminal's series.
    void numeroNoServidor(BdTeste &bd, int numero)
    {
        // The reply takes doc_serie from the terminal's own numbering of type 1, so the server
        // speaks of the same series; docs maps type "1" to numero. With a local document 40 still
        // pending and numero 42, the run blocks on numbering.
        servidor.responderJson("GET", "/api/sync/verificar_numeracao.php",
                               {{"ok", true},
                                {"doc_serie", bd.db()->numeracaoLocalInfo(1).value("doc_serie").toString()},
                                {"docs", QJsonObject{{"1", numero}}}});
    }
};

// The movement tables with their cursor keys, in the order of the counters.
const char *const CURSORES[][2] = {
    {"docs", "sync_cursor_docs"},         {"consultas", "sync_cursor_consultas"},
    {"stock_movimentos", "sync_cursor_stockmov"}, {"caixa", "sync_cursor_caixa"},
    {"caixa_sessao", "sync_cursor_caixasessao"},  {"pedido_anulacoes", "sync_cursor_anulacoes"},
};

// A history of which part was sent: rows in every movement table, ids with a
// gap (docs) or starting past 1 (cancellations), open and closed cash
// sessions, and flagged catalogue rows.
void historiaEmParte(BdTeste &bd)
{
    // A recursive CTE prefix that yields i = 1 up to its argument; each insert below fills it with
    // its own row count.
    const QString ate = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ";
    // 40 ids minus 11 to 20 leaves 30 documents, with ids 1 to 10 and 21 to 40.
    bd.exec(ate.arg(40) + "INSERT INTO docs (id, tipo_doc, numero, d_doc, h_doc, doc_serie, doc_type) "
                          "SELECT i, 1, i, '2026-12-01', '10:00:00', 'A', 'FS' FROM n WHERE i NOT BETWEEN 11 AND 20");
    // Twelve consultations, ids 1 to 12.
    bd.exec(ate.arg(12) + "INSERT INTO consultas (id, tipo_doc, doc_type, doc_serie, numero) "
                          "SELECT i, 1, 'CM', 'A', i FROM n");
    // Eighty stock movements, ids 1 to 80.
    bd.exec(ate.arg(80) + "INSERT INTO stock_movimentos (id, artigo_id, qtd) SELECT i, 1, -1 FROM n");
    // Six cash rows, ids 1 to 6.
    bd.exec(ate.arg(6) + "INSERT INTO caixa (id, lid, d) SELECT i, i, '2026-12-01' FROM n");
    // Nine sessions, where ids 3, 6 and 9 stay open and the other six are closed.
    bd.exec(ate.arg(9) + "INSERT INTO caixa_sessao (id, estado) "
                         "SELECT i, CASE WHEN i % 3 = 0 THEN 'aberta' ELSE 'fechada' END FROM n");
    // Seven cancellation requests, ids 5 to 11, so a cursor below 5 still counts all of them.
    bd.exec(ate.arg(11) + "INSERT INTO pedido_anulacoes (id) SELECT i FROM n WHERE i >= 5");
    // One catalogue row pending and one not, so a catalogue counter sees exactly one.
    bd.exec("INSERT INTO artigos (designacao, sync_pendente) VALUES ('Cafe', 1), ('Cha', 0)");
    bd.exec("INSERT INTO comentarios (descricao, sync_pendente) VALUES ('Sem gelo', 1)");
}

// The first column of `tabela` after the stretching one whose width is not
// the one its contents and its header ask for, described; empty when all are.
QString colunaForaDoConteudo(QTableWidget *tabela)
{
    QHeaderView *cabecalho = tabela->horizontalHeader();
    const QAbstractItemView *vista = tabela; // where the column's measure is public
    // Column 0 is the stretching one and is skipped; the loop stops at the first column that
    // misses its width.
    for (int c = 1; c < tabela->columnCount(); ++c) {
        // The asked width is the larger of the content hint and the header hint, clamped to the
        // header's limits; for example content 80, header 95, minimum 30 and maximum 400 give 95.
        const int pedida = qBound(cabecalho->minimumSectionSize(),
                                  qMax(vista->sizeHintForColumn(c), cabecalho->sectionSizeHint(c)),
                                  cabecalho->maximumSectionSize());
        // The text names the table, the column index, the header caption, the actual width and the
        // asked width.
        if (cabecalho->sectionSize(c) != pedida)
            return QStringLiteral("%1, coluna %2 (%3): %4 px, o conteúdo pede %5")
                .arg(tabela->objectName())
                .arg(c)
                .arg(tabela->model()->headerData(c, Qt::Horizontal).toString())
                .arg(cabecalho->sectionSize(c))
                .arg(pedida);
    }
    return {};
}

// The thirteen counters in a fixed order; the first six follow CURSORES, so mid(0, 6) lines up
// with the counts taken per cursor.
QList<int> contadores(const SyncPendentes &p)
{
    return {p.docs,    p.consultas, p.stock_movimentos, p.caixa,        p.caixa_sessao, p.anulacoes,  p.artigos,
            p.seccoes, p.impressoras, p.familias,      p.utilizadores, p.comentarios,  p.balancas};
}
} // namespace

void TesteGestaoSincronismo::init()
{
    instalacao = std::make_unique<InstalacaoTeste>();
}

void TesteGestaoSincronismo::cleanup()
{
    instalacao.reset();
}

void TesteGestaoSincronismo::estado_data()
{
    // Each column holds what the page should show for one combination of lock, configuration and
    // stored interval.
    QTest::addColumn<QString>("bloqueado"); // "" (not blocked) or the stored reason
    QTest::addColumn<bool>("configurado");
    QTest::addColumn<QString>("intervalo");
    QTest::addColumn<QString>("chaveEstado");
    QTest::addColumn<QString>("cor");
    QTest::addColumn<bool>("agora");
    QTest::addColumn<bool>("imagens");
    QTest::addColumn<QString>("ultima");

    // The last-sync text when the link is configured and no run has happened yet. The rows show
    // how the interval is read: "abc", "0" and "-3" all expect 5 minutes, "5000" expects 1440, and
    // "12" is kept as given.
    const QString nenhuma5 = t("gestao.sync_nenhuma_sessao", {{"min", 5}});
    QTest::newRow("bloqueado por numeração") << "numeracao" << true << "5" << "gestao.sync_bloqueado" << "#ef4444"
                                             << false << false << nenhuma5;
    // A lock shows even without a configured link, and both buttons stay disabled.
    QTest::newRow("bloqueado por backup, sem ligação") << "backup" << false << "5" << "gestao.sync_bloqueado"
                                                       << "#ef4444" << false << false << "—";
    // Without a link, sync now is disabled but the image button stays enabled.
    QTest::newRow("não configurado") << "" << false << "5" << "gestao.sync_inativo" << "#6b7280" << false << true << "—";
    QTest::newRow("ativo, intervalo abc") << "" << true << "abc" << "gestao.sync_ativo" << "#27ae60" << true << true
                                          << nenhuma5;
    QTest::newRow("ativo, intervalo 0") << "" << true << "0" << "gestao.sync_ativo" << "#27ae60" << true << true
                                        << nenhuma5;
    QTest::newRow("ativo, intervalo -3") << "" << true << "-3" << "gestao.sync_ativo" << "#27ae60" << true << true
                                         << nenhuma5;
    QTest::newRow("ativo, intervalo 5000: o do temporizador")
        << "" << true << "5000" << "gestao.sync_ativo" << "#27ae60" << true << true
        << t("gestao.sync_nenhuma_sessao", {{"min", 1440}});
    QTest::newRow("ativo, intervalo 12") << "" << true << "12" << "gestao.sync_ativo" << "#27ae60" << true << true
                                         << t("gestao.sync_nenhuma_sessao", {{"min", 12}});
}

void TesteGestaoSincronismo::estado()
{
    QFETCH(QString, bloqueado);
    QFETCH(bool, configurado);
    QFETCH(QString, intervalo);
    QFETCH(QString, chaveEstado);
    QFETCH(QString, cor);
    QFETCH(QString, ultima);
    BdTeste bd;
    // A lock is two config keys: the flag and its reason.
    if (!bloqueado.isEmpty()) {
        bd.db()->configSet("sync_bloqueado", "1");
        bd.db()->configSet("sync_bloqueado_motivo", bloqueado);
    }
    // The interval is stored raw, invalid text included, so the page has to read it itself.
    bd.db()->configSet("sync_intervalo_min", intervalo);
    WebSyncClient cliente(bd.db());
    // Configuring gives the client an address and key only; no run is started in this test.
    if (configurado)
        cliente.configurar("http://127.0.0.1:9", "k", 3);
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&cliente);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);

    QCOMPARE(textoDe(janela, "lblSyncEstado"), t(chaveEstado));
    QVERIFY2(filho<QLabel>(janela, "lblSyncEstado")->styleSheet().contains("color: " + cor),
             qPrintable(filho<QLabel>(janela, "lblSyncEstado")->styleSheet()));
    // QTEST reads the expected value straight from the "agora" column, without a QFETCH.
    QTEST(filho<QPushButton>(janela, "btnSyncAgora")->isEnabled(), "agora");
    QTEST(filho<QPushButton>(janela, "btnSyncImagens")->isEnabled(), "imagens");
    QCOMPARE(textoDe(janela, "lblUltimaSync"), ultima);
    QCOMPARE(textoDe(janela, "lblSyncUltimaLinha"), t("gestao.sync_ultima_prefixo", {{"valor", ultima}}));
    auto *aviso = filho<QLabel>(janela, "lblSyncBloqueado");
    // The notice is hidden exactly when there is no lock.
    QCOMPARE(aviso->isHidden(), bloqueado.isEmpty());
    if (!bloqueado.isEmpty())
        QCOMPARE(aviso->text(), t(bloqueado == "numeracao" ? "gestao.sync_bloqueado_aviso_numeracao"
                                                           : "gestao.sync_bloqueado_aviso"));
    auto *desbloquear = filho<QPushButton>(janela, "btnDesbloquearSync");
    QCOMPARE(desbloquear->isHidden(), bloqueado.isEmpty());
    QVERIFY(!desbloquear->isEnabled()); // operator 0 is no super user
}

void TesteGestaoSincronismo::imagensSemLigacaoConfigurada()
{
    // The client is never configured, so the image button has no link to use.
    BdTeste bd;
    WebSyncClient cliente(bd.db());
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&cliente);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    // With no link, the click raises one Information box instead of fetching images.
    filho<QPushButton>(janela, "btnSyncImagens")->click();
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Information);
    QCOMPARE(guiao.ultimo().titulo, t("gestao.sync_titulo_msg"));
    QCOMPARE(guiao.ultimo().texto, t("gestao.sync_nao_configurado_msg"));
}

void TesteGestaoSincronismo::pendentesEDocumentos()
{
    BdTeste bd;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    // On an empty database there are 0 records to send, an empty detail line and an empty document
    // table that still has its 5 columns.
    janela.atualizarTudo();
    QCOMPARE(textoDe(janela, "lblSyncPorEnviar"), t("gestao.sync_registos_n", {{"n", 0}}));
    QCOMPARE(textoDe(janela, "lblSyncDetalhe"), QString());
    auto *docs = filho<QTableWidget>(janela, "tabelaSyncDocumentos");
    QCOMPARE(docs->rowCount(), 0);
    QCOMPARE(docs->columnCount(), 5);

    // Three documents a, b and c in insertion order; the cursor is set to b's id, so only c, whose
    // id is above it, is pending.
    const int a = DocsTeste::inserirDoc(bd, {{"numero", 7}, {"tot_valor", 12.5}, {"d_doc", "2026-12-01"},
                                             {"h_doc", "10:00:00"}});
    const int b = DocsTeste::inserirDoc(bd, {{"numero", 8}, {"tot_valor", 3.0}});
    DocsTeste::inserirDoc(bd, {{"numero", 9}, {"tot_valor", 4.0}});
    bd.db()->configSet("sync_cursor_docs", QString::number(b));
    // A pending family row adds to the total but not to the document counter.
    bd.exec("INSERT INTO familias (nome, uid, sync_pendente) VALUES ('Bebidas', 'f1', 1)");
    janela.atualizarTudo();

    const SyncPendentes p = bd.db()->syncContarPendentes();
    QCOMPARE(p.docs, 1);
    QCOMPARE(textoDe(janela, "lblSyncPorEnviar"), t("gestao.sync_registos_n", {{"n", p.total()}}));
    // The detail line begins with the document count and then consultations, each separated by " ·
    // ".
    QVERIFY2(textoDe(janela, "lblSyncDetalhe").startsWith("docs 1 · CM 0 · "), qPrintable(textoDe(janela, "lblSyncDetalhe")));
    QVERIFY(textoDe(janela, "lblSyncDetalhe").contains(QStringLiteral("famílias %1").arg(p.familias)));
    QCOMPARE(textoDe(janela, "lblSyncSerie"), bd.db()->serieLetraAtual());

    auto *contagens = filho<QTableWidget>(janela, "tabelaSyncContagens");
    // The counts table has 15 rows; row 7 is the documents table, with all 3 rows counted whether
    // sent or not.
    QCOMPARE(contagens->rowCount(), 15);
    QCOMPARE(contagens->item(7, 0)->text(), t("sync.tabela_documentos"));
    QCOMPARE(contagens->item(7, 1)->text(), QStringLiteral("3"));

    // Rows run newest first. Row 0 is c, pending in amber; rows 1 and 2 are b and a, both at or
    // below the cursor and so synced in green. Row 2 shows a as "type series/7" with its date,
    // time and total in euros.
    QCOMPARE(docs->rowCount(), 3);
    const QString serie = bd.valor("SELECT doc_serie FROM docs WHERE id = ?", {a}).toString();
    const QString tipo = bd.valor("SELECT doc_type FROM docs WHERE id = ?", {a}).toString();
    QCOMPARE(docs->item(0, 4)->text(), t("gestao.sync_pendente"));
    QCOMPARE(docs->item(0, 4)->foreground().color(), QColor("#f59e0b"));
    QCOMPARE(docs->item(1, 4)->text(), t("gestao.sync_sincronizado"));
    QCOMPARE(docs->item(2, 4)->foreground().color(), QColor("#27ae60"));
    QCOMPARE(docs->item(2, 0)->text(), QStringLiteral("%1 %2/7").arg(tipo, serie));
    QCOMPARE(docs->item(2, 1)->text(), QStringLiteral("2026-12-01"));
    QCOMPARE(docs->item(2, 2)->text(), QStringLiteral("10:00:00"));
    QCOMPARE(docs->item(2, 3)->text(), GestaoWidget::eur(12.5));
}

// Rows come from the shared capture cases, which supply the tamanho and lingua columns fetched
// below.
void TesteGestaoSincronismo::colunasAoConteudo_data()
{
    PainelTeste::casosDeCaptura();
}

// Each column after the first fits its header and its cells once the page is
// on screen, as the contents change from one refresh to the next (no rows,
// then long numbers and totals half sent, then all sent, then none sent).
void TesteGestaoSincronismo::colunasAoConteudo()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    // The window sits in a frame shown at the case's size, so the widths come from a real layout.
    PaginasGestao::mostrarNoEcra(moldura, janela, tamanho);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    // Lets the layout settle before any width is measured.
    QCoreApplication::processEvents();
    auto *documentos = filho<QTableWidget>(janela, "tabelaSyncDocumentos");
    auto *contagens = filho<QTableWidget>(janela, "tabelaSyncContagens");
    QVERIFY(documentos->isVisible());
    QCOMPARE(documentos->rowCount(), 0);
    QVERIFY2(colunaForaDoConteudo(documentos).isEmpty(), qPrintable(colunaForaDoConteudo(documentos)));

    // One transaction for the 60 inserts.
    bd.exec("BEGIN");
    for (int n = 1; n <= 60; ++n)
        DocsTeste::inserirDoc(bd, {{"numero", 999940 + n}, {"tot_valor", 987654.32}, {"doc_serie", "2026A"}});
    bd.exec("COMMIT");
    const int ultimo = bd.valor("SELECT MAX(id) FROM docs").toInt();
    // Cursor ultimo - 25 leaves the 25 newest pending, ultimo marks all as sent, and 0 marks none
    // as sent. The list shows 50 of the 60 documents every time, and its top row, the newest, is
    // synced only when cursor equals ultimo.
    for (int cursor : {ultimo - 25, ultimo, 0}) {
        bd.db()->configSet("sync_cursor_docs", QString::number(cursor));
        janela.atualizarTudo();
        QCoreApplication::processEvents();
        QCOMPARE(documentos->rowCount(), 50);
        QCOMPARE(documentos->item(0, 4)->text(), t(cursor == ultimo ? "gestao.sync_sincronizado" : "gestao.sync_pendente"));
        for (QTableWidget *tabela : {documentos, contagens})
            QVERIFY2(colunaForaDoConteudo(tabela).isEmpty(), qPrintable(colunaForaDoConteudo(tabela)));
    }
}

void TesteGestaoSincronismo::documentoDeSerieLongaNumaLinha_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<bool>("espacos");
    // Two screen sizes times two kinds of text gives four rows, such as "1024, words".
    for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)})
        for (const bool espacos : {true, false})
            QTest::addRow("%d, %s", tamanho.width(), espacos ? "words" : "unbroken") << tamanho << espacos;
}

// A document of a long series is one line that runs to its column's end:
// wrapped at the blank after its type, it would read "FS …".
void TesteGestaoSincronismo::documentoDeSerieLongaNumaLinha()
{
    QFETCH(QSize, tamanho);
    QFETCH(bool, espacos);
    BdTeste bd;
    // A 150-character series, with or without blanks depending on the row.
    DocsTeste::inserirDoc(bd, {{"numero", 7}, {"doc_serie", LarguraEcra::textoLongo(150, espacos)}});
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    PaginasGestao::mostrarNoEcra(moldura, janela, tamanho);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    janela.atualizarTudo();
    QCoreApplication::processEvents();
    auto *documentos = filho<QTableWidget>(janela, "tabelaSyncDocumentos");
    QVERIFY(documentos && documentos->isVisible());
    QCOMPARE(documentos->rowCount(), 1);

    // Grabs the first cell exactly as painted in the viewport.
    const QRect celula = documentos->visualItemRect(documentos->item(0, 0));
    const QImage imagem = documentos->viewport()->grab(celula).toImage();
    // Trims 2 px from the top, the bottom and the right so that the cell's borders are not taken
    // for text.
    const QRect dentro(0, 2, imagem.width() - 2, imagem.height() - 4); // short of the cell's edges
    // The background colour comes from pixel (1, 1), and the second value of the result is used as
    // the x where the painted text ends.
    const int fim = Tinta::colunas(imagem, dentro, imagem.pixel(1, 1)).second;
    // The whole text, or up to the cell's end short of its padding and the "…".
    const int texto = documentos->fontMetrics().horizontalAdvance(documentos->item(0, 0)->text());
    // Room left for padding and the ellipsis: with an average character width of 7 px this is 4 ×
    // 7 + 24 = 52 px.
    const int folga = 4 * documentos->fontMetrics().averageCharWidth() + 24;
    // Passes when the text reaches its own full width or close to the cell's end; in a 300 px cell
    // with 52 px of slack, it must reach 248 px unless the whole text is shorter.
    QVERIFY2(fim >= std::min(texto, celula.width() - folga),
             qPrintable(QStringLiteral("text ends at %1 of %2, whole %3").arg(fim).arg(celula.width()).arg(texto)));
}

void TesteGestaoSincronismo::contagensDaPaginaComoAsSeparadas_data()
{
    // The cursors of docs, consultas, stock_movimentos, caixa, caixa_sessao
    // and pedido_anulacoes; an empty text leaves the key out.
    QTest::addColumn<QStringList>("cursores");
    QTest::newRow("nada enviado") << QStringList{"", "", "", "", "", ""};
    QTest::newRow("metade") << QStringList{"20", "6", "40", "3", "4", "8"};
    QTest::newRow("tres quartos") << QStringList{"30", "9", "60", "4", "6", "9"};
    QTest::newRow("tudo") << QStringList{"40", "12", "80", "6", "9", "11"};
    // With historiaEmParte's rows: docs above 15 (inside the gap) gives 20; consultas above 1
    // gives 11; stock above 79 gives 1; caixa above 0 gives 6; closed sessions above 8 give 0,
    // since 9 is open; cancellations above 2, below the first id, give all 7.
    QTest::newRow("num buraco, antes do primeiro id, falta um")
        << QStringList{"15", "1", "79", "0", "8", "2"};
    // "abc" and "12x" do not parse and count from 0, giving 30 and 80. "-5" parses and counts all
    // 12. An empty caixa cursor is not set, giving 6. Closed sessions above 3 are 4, 5, 7 and 8,
    // and cancellations above 9 are 10 and 11.
    QTest::newRow("cursores que nao sao numeros") << QStringList{"abc", "-5", "12x", "", "3", "9"};
}

// The page counts each table once and shares the count between its pending
// rows and its table summary: the numbers it shows are those of the separate
// counts, which are those of plain counts above each cursor.
void TesteGestaoSincronismo::contagensDaPaginaComoAsSeparadas()
{
    QFETCH(QStringList, cursores);
    BdTeste bd;
    historiaEmParte(bd);
    QList<int> acima;
    for (int i = 0; i < cursores.size(); ++i) {
        const QString tabela = CURSORES[i][0];
        // An empty entry leaves the key unset instead of storing an empty string.
        if (!cursores.at(i).isEmpty())
            bd.db()->configSet(CURSORES[i][1], cursores.at(i));
        bool numero = false;
        // Text that does not parse as a whole number counts from 0; a parsed value, negative ones
        // included, is used as it is.
        const qint64 cursor = cursores.at(i).toLongLong(&numero);
        // Open cash sessions are never counted as pending; only closed ones above the cursor are.
        acima << bd.valor("SELECT count(*) FROM " + tabela + " WHERE id > ?"
                              + (tabela == "caixa_sessao" ? " AND estado = 'fechada'" : ""),
                          {numero ? cursor : 0})
                     .toInt();
    }

    const SyncPendentes separadas = bd.db()->syncContarPendentes();
    const QList<SyncTabelaInfo> tabelas = bd.db()->syncResumoTabelas();
    // Only the six movement counters have a cursor to count from here; the catalogue counters are
    // compared only against syncContagens below.
    QCOMPARE(contadores(separadas).mid(0, 6), acima);
    // Summary totals count the whole table, sent rows included: row 7 is docs and row 9 is
    // stock_movimentos.
    QCOMPARE(tabelas.at(7).total, bd.contar("docs"));
    QCOMPARE(tabelas.at(9).total, bd.contar("stock_movimentos"));

    // The combined query has to give the same pending counters and the same table names and
    // totals, in the same order, as the two separate ones.
    const SyncContagens juntas = bd.db()->syncContagens();
    QCOMPARE(contadores(juntas.pendentes), contadores(separadas));
    QCOMPARE(juntas.tabelas.size(), tabelas.size());
    for (int r = 0; r < tabelas.size(); ++r) {
        QCOMPARE(juntas.tabelas.at(r).nome, tabelas.at(r).nome);
        QCOMPARE(juntas.tabelas.at(r).total, tabelas.at(r).total);
    }

    // The page gets no sync client; it only reads counts from the database.
    GestaoWidget janela(bd.db());
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    janela.atualizarTudo();
    QCOMPARE(textoDe(janela, "lblSyncPorEnviar"), t("gestao.sync_registos_n", {{"n", separadas.total()}}));
    // The detail line uses only nine counters, so sessions, cancellations, comments and scales
    // feed the total but not this line.
    QCOMPARE(textoDe(janela, "lblSyncDetalhe"),
             t("gestao.sync_detalhe", {{"docs", separadas.docs},
                                       {"cm", separadas.consultas},
                                       {"stock", separadas.stock_movimentos},
                                       {"caixa", separadas.caixa},
                                       {"artigos", separadas.artigos},
                                       {"seccoes", separadas.seccoes},
                                       {"impressoras", separadas.impressoras},
                                       {"familias", separadas.familias},
                                       {"utilizadores", separadas.utilizadores}}));
    // One row per summary entry, with the name in column 0 and the total in column 1.
    auto *contagens = filho<QTableWidget>(janela, "tabelaSyncContagens");
    QCOMPARE(contagens->rowCount(), tabelas.size());
    for (int r = 0; r < tabelas.size(); ++r) {
        QCOMPARE(contagens->item(r, 0)->text(), tabelas.at(r).nome);
        QCOMPARE(contagens->item(r, 1)->text(), QString::number(tabelas.at(r).total));
    }
}

void TesteGestaoSincronismo::sincronizarAgora_data()
{
    QTest::addColumn<bool>("ok"); // a pending document behind the server's numbering blocks the run

    QTest::newRow("execução bem sucedida") << true;
    QTest::newRow("execução que bloqueia por numeração") << false;
}

// After a run the button follows the page's rule: a run that blocked the link leaves it disabled.
void TesteGestaoSincronismo::sincronizarAgora()
{
    // Runs a real sync against the test server, which answers it with numbering 42.
    QFETCH(bool, ok);
    BdTeste bd;
    Ligacao ligacao(bd);
    // Document 40 in the terminal's own series, behind the server's 42.
    const int doc =
        DocsTeste::inserirDoc(bd, {{"numero", 40}, {"doc_serie", bd.db()->numeracaoLocalInfo(1).value("doc_serie")}});
    // With the cursor on it, the document counts as sent and the run goes through; otherwise it is
    // pending behind the server and the run blocks on numbering.
    if (ok)
        bd.db()->configSet("sync_cursor_docs", QString::number(doc));
    ligacao.numeroNoServidor(bd, 42);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    auto *agora = filho<QPushButton>(janela, "btnSyncAgora");
    QVERIFY(agora->isEnabled());
    // The checks follow the click directly, so the page already shows how the run ended.
    agora->click();

    // After the run, the button label returns to its idle text in both cases.
    QCOMPARE(agora->text(), t("gestao.sync_agora"));
    QCOMPARE(agora->isEnabled(), ok);
    // The last-sync stamp ends with a tick on success and a cross on failure.
    QVERIFY2(textoDe(janela, "lblUltimaSync").endsWith(ok ? " ✓" : " ✗"), qPrintable(textoDe(janela, "lblUltimaSync")));
    QCOMPARE(textoDe(janela, "lblSyncEstado"), t(ok ? "gestao.sync_ativo" : "gestao.sync_bloqueado"));
    QCOMPARE(filho<QLabel>(janela, "lblSyncBloqueado")->isHidden(), ok);
    // A successful run shows no box; a block shows one Warning with the numbering error.
    if (ok) {
        QCOMPARE(guiao.quantos(), 0);
    } else {
        QCOMPARE(guiao.quantos(), 1);
        QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
        QCOMPARE(guiao.ultimo().titulo, t("gestao.sync_titulo_msg"));
        QCOMPARE(guiao.ultimo().texto, t("gestao.sync_bloqueado_erro_numeracao"));
    }
    // The stamp survives later loads.
    const QString carimbo = textoDe(janela, "lblUltimaSync");
    janela.atualizarTudo();
    QCOMPARE(textoDe(janela, "lblUltimaSync"), carimbo);
}

void TesteGestaoSincronismo::imagensComFalhas()
{
    BdTeste bd;
    Ligacao ligacao(bd);
    // Two articles with images, and the server answers only for boa.png, so falta.png fails.
    bd.exec("INSERT INTO artigos (designacao, img) VALUES ('A', 'boa.png'), ('B', 'falta.png')");
    RespostaGuiao boa;
    boa.corpo = pngDeTeste(Qt::green);
    boa.tipo = "image/png";
    ligacao.servidor.responder("GET", "/images/boa.png", boa);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    auto *imagens = filho<QPushButton>(janela, "btnSyncImagens");
    imagens->click();

    // Exactly one Warning sums up the run: the result line with n = 1, a blank line, then the
    // failures by name.
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    const QString texto = guiao.ultimo().texto;
    QVERIFY2(texto.startsWith(t("gestao.sync_imagens_resultado_n", {{"n", 1}}) + "\n\n"), qPrintable(texto));
    QVERIFY2(texto.contains("falta.png"), qPrintable(texto));
    // Once the run is over, the button is enabled again and shows its idle label.
    QVERIFY(imagens->isEnabled());
    QCOMPARE(imagens->text(), t("gestao.sync_imagens_agora"));
}

void TesteGestaoSincronismo::respostaComMarcacaoMostradaComoTexto_data()
{
    QTest::addColumn<QString>("erro"); // the server's own words for its refusal
    QTest::newRow("etiquetas e entidade") << "Loja <b>3</b> suspensa &amp; chave <i>revogada</i>";
    QTest::newRow("página de erro") << "<h1>Manutenção</h1> <p>Volte às <b>14h</b></p>";
}

// The server's refusal reaches the operator as the server wrote it: its tags
// and entities are shown as text, never read as markup.
void TesteGestaoSincronismo::respostaComMarcacaoMostradaComoTexto()
{
    QFETCH(QString, erro);
    BdTeste bd;
    Ligacao ligacao(bd);
    RespostaGuiao recusa;
    // The ping is answered with ok false and the error text as written in the row.
    recusa.corpo = QJsonDocument(QJsonObject{{"ok", false}, {"erro", erro}}).toJson();
    ligacao.servidor.substituir("GET", "/api/sync/ping.php", recusa);
    GuiaoDialogos guiao;
    QString mostrado;
    // The handler reads the next dialog's shown text and accepts it; mostrado stays null if no
    // dialog reaches it.
    guiao.seguinte([&mostrado](QDialog &d) {
        mostrado = GuiaoDialogos::textoMostrado(d);
        return int(QDialog::Accepted);
    });
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    filho<QPushButton>(janela, "btnSyncAgora")->click();

    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QVERIFY2(!mostrado.isNull(), "no message box with its text was shown");
    // Exact equality: tags and the &amp; entity have to come through unchanged.
    QCOMPARE(mostrado, erro);
}

void TesteGestaoSincronismo::paginaConstruidaDepois_data()
{
    // One row tells the window directly of a failed run; the other has the client report a
    // successful one.
    QTest::addColumn<bool>("peloCliente"); // the run ends on the client, or the main window passes the one it saw
    QTest::addColumn<bool>("ok");
    QTest::newRow("execução falhada vista pela janela principal") << false << false;
    QTest::newRow("execução terminada com a janela já criada") << true << true;
}

// The page is built on its first display: a run that ended before, the
// operator's rights and a lock set before all show on it then.
void TesteGestaoSincronismo::paginaConstruidaDepois()
{
    QFETCH(bool, peloCliente);
    QFETCH(bool, ok);
    BdTeste bd;
    // The lock is set before the window exists.
    bd.db()->configSet("sync_bloqueado", "1");
    bd.db()->configSet("sync_bloqueado_motivo", "numeracao");
    WebSyncClient cliente(bd.db());
    cliente.configurar("http://127.0.0.1:9", "k", 3);
    // A fixed end time, so that the expected stamp can be built from it.
    const QDateTime fim(QDate(2024, 3, 7), QTime(14, 5, 9));
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&cliente);
    // Manager rights are given before the page is built, and have to be applied when it is.
    janela.atualizarPermissoes(PaginasGestao::GERENTE);
    if (peloCliente) {
        // The clock is fixed only around the signal, so the stamp the page records is fim.
        Relogio::fixar(fim);
        // The test emits the client's signal itself to stand for a finished run.
        emit cliente.sincronizacaoConcluida(ok, QStringLiteral("fim"));
        Relogio::libertar();
    } else {
        janela.mostrarUltimaSincronizacao(fim, ok);
    }
    // This refresh also comes before the page is built.
    janela.atualizarTudo();

    // The page is built only now, and has to show the run, the lock and the rights already given.
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    // The expected stamp is built from the same time and result by the window's own formatter.
    const QString carimbo = GestaoWidget::carimboSincronizacao(fim, ok);
    QCOMPARE(textoDe(janela, "lblUltimaSync"), carimbo);
    QCOMPARE(textoDe(janela, "lblSyncUltimaLinha"), t("gestao.sync_ultima_prefixo", {{"valor", carimbo}}));
    QCOMPARE(textoDe(janela, "lblSyncEstado"), t("gestao.sync_bloqueado"));
    QCOMPARE(textoDe(janela, "lblSyncBloqueado"), t("gestao.sync_bloqueado_aviso_numeracao"));
    auto *desbloquear = filho<QPushButton>(janela, "btnDesbloquearSync");
    QVERIFY(!desbloquear->isHidden());
    // With manager rights the unlock button is enabled, unlike in estado where operator 0 gets a
    // disabled one.
    QVERIFY(desbloquear->isEnabled());
    QCOMPARE(desbloquear->toolTip(), QString());
}

void TesteGestaoSincronismo::desbloquearInteiroNoEcraPequeno_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<bool>("depois"); // blocked while the page is already on screen
    // Three languages times two reasons gives six rows that lock before display, plus one row that
    // locks afterwards.
    for (const char *lingua : {"pt", "en", "nl"})
        for (const char *motivo : {"backup", "numeracao"})
            QTest::addRow("%s, %s", lingua, motivo) << lingua << motivo << false;
    QTest::newRow("pt, backup, com a página já à vista") << "pt" << "backup" << true;
}

// Blocked after a restore (or a numbering conflict) on a 1024 x 768 screen,
// with documents listed and the link set up: the status card shows whole, so
// the notice and the unlock button are seen without scrolling inside it.
void TesteGestaoSincronismo::desbloquearInteiroNoEcraPequeno()
{
    QFETCH(QString, lingua);
    QFETCH(QString, motivo);
    QFETCH(bool, depois);
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    // Eight documents so that the document list takes room under the status card.
    for (int n = 1; n <= 8; ++n)
        DocsTeste::inserirDoc(bd, {{"numero", n}, {"tot_valor", 4.5 * n}});
    // The lock, applied either before the page is shown or while it is already on screen.
    const auto bloquear = [&] {
        bd.db()->configSet("sync_bloqueado", "1");
        bd.db()->configSet("sync_bloqueado_motivo", motivo);
    };
    if (!depois)
        bloquear();
    WebSyncClient cliente(bd.db());
    cliente.configurar("http://127.0.0.1:9", "k", 3);
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    janela.setSyncClient(&cliente);
    janela.atualizarPermissoes(PaginasGestao::GERENTE);
    PaginasGestao::mostrarNoEcra(moldura, janela, QSize(1024, 768));
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    QCoreApplication::processEvents();
    if (depois) {
        bloquear();
        // A refresh after a late lock has to show the notice and the unlock button too.
        janela.atualizarTudo();
        QCoreApplication::processEvents();
    }

    auto *desbloquear = filho<QPushButton>(janela, "btnDesbloquearSync");
    QVERIFY(desbloquear->isVisible());
    QVERIFY(desbloquear->isEnabled());
    QScrollArea *area = nullptr;
    // Walks up the parents to the nearest scroll area holding the button.
    for (QWidget *w = desbloquear; w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    QVERIFY(area);
    // A vertical maximum of 0 means the area has nothing to scroll.
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    // In viewport coordinates, the button has to lie entirely inside the visible part.
    const QRect botao(desbloquear->mapTo(area->viewport(), QPoint(0, 0)), desbloquear->size());
    QVERIFY2(area->viewport()->rect().contains(botao),
             qPrintable(QStringLiteral("%1,%2 %3x%4 fora de %5x%6")
                            .arg(botao.x()).arg(botao.y()).arg(botao.width()).arg(botao.height())
                            .arg(area->viewport()->width()).arg(area->viewport()->height())));
    // It also has to lie inside the frame, the screen that was simulated.
    const QRect noEcra(desbloquear->mapTo(&moldura, QPoint(0, 0)), desbloquear->size());
    QVERIFY(moldura.rect().contains(noEcra));
    QVERIFY(filho<QLabel>(janela, "lblSyncBloqueado")->isVisible());
}

void TesteGestaoSincronismo::capturasDeEcra_data()
{
    PainelTeste::casosDeCaptura();
}

void TesteGestaoSincronismo::capturasDeEcra()
{
    // The macro supplies the tamanho and lingua values used below.
    INICIAR_CAPTURA();
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    for (int n = 1; n <= 4; ++n)
        DocsTeste::inserirDoc(bd, {{"numero", n}, {"tot_valor", 4.5 * n}});
    // Documents with an id above the smallest id plus one stay pending, so the capture shows both
    // states.
    bd.db()->configSet("sync_cursor_docs", bd.valor("SELECT MIN(id) + 1 FROM docs").toString());
    bd.db()->configSet("sync_bloqueado", "1");
    bd.db()->configSet("sync_bloqueado_motivo", "numeracao");
    WebSyncClient cliente(bd.db());
    cliente.configurar("http://127.0.0.1:9", "k", 3);
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&cliente);
    // Applies the global language to the window before it is captured.
    janela.retraduzir();
    janela.resize(tamanho);
    // Reaches the page through its navigation button, as an operator would.
    filho<QPushButton>(janela, "btnNavSincronismo")->click();
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    // Saves the image under a name suffixed with the size and language.
    PainelTeste::capturar(janela, "gestao_sincronismo_" + sufixo);
    QVERIFY(true);
}

// Creates the application and runs every private slot in order, with init and cleanup around each
// test function.
QTEST_MAIN(TesteGestaoSincronismo)
#include "tst_GestaoSincronismo.moc"
