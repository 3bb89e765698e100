/*
 * Tests the catalogue store methods of the database manager, each on a fresh BdTeste store: rows
 * are seeded with raw SQL, one gestao* call is made through bd.db(), and the result is read back
 * with valor and contar. Data-driven tests pair a _data function, which declares the columns and
 * rows, with a body that QFETCHes them. The tests cover the next free item code, the listing order
 * and family counts, and saves that fill defaults. They also cover soft deletion of items against
 * hard deletion of families and comments, family ids that are never reused, refusals that leave
 * the store untouched, the QVariantMap adapters, numeric bounds, and a family image column made
 * unreadable by SondaSqlite.
 */
#include "BdTeste.h"
#include "AppFiscal.h"
#include "I18n.h"
#include "SondaSqlite.h"

#include <QTest>

#include <limits>

// Items, families and kitchen comments as the catalogue window stores them.
class TesteCatalogo : public QObject
{
    Q_OBJECT
private slots:
    void proximoCodigo_data();
    void proximoCodigo();
    void listaPorFamiliaEDesignacao();
    void artigoNovoGravaNulosEPorOmissao();
    void atualizarArtigoMantemStockEUid();
    void artigoEliminadoFicaMarcadoSoLocalmente();
    void eliminarOQueJaNaoExiste_data();
    void eliminarOQueJaNaoExiste();
    void eliminacaoRecusadaDeixaOErroDoMotor_data();
    void eliminacaoRecusadaDeixaOErroDoMotor();
    void contagensDasFamilias();
    void familiaNovaNaoHerdaArtigosDeUmaEliminada();
    void lojaAntigaGanhaIdsQueNaoVoltam();
    void semTextoRecusaSemEscrever_data();
    void semTextoRecusaSemEscrever();
    void idInexistenteNaoContaComoGravado();
    void comentarioGuardadoComoEscrito();
    void adaptadores();
    void familiaComImagemIlegivelNaoSeGrava();
    void numerosForaDosLimites_data();
    void numerosForaDosLimites();
};

namespace {
// Writes the row straight into the table, so a test can set codes, disabled and deleted flags the
// item writer would never produce. Passing a null QVariant as familia stores SQL NULL, giving an
// item with no family.
void inserirArtigo(BdTeste &bd, int id, const QString &codigo, const QString &designacao, const QVariant &familia,
                   int desactivo = 0, int apagado = 0)
{
    bd.exec("INSERT INTO artigos (id, codigo, designacao, familia, desactivo, apagado) VALUES (?, ?, ?, ?, ?, ?)",
            {id, codigo, designacao, familia, desactivo, apagado});
}

// Every other field keeps ArtigoGestao's defaults, and the tests save the result as a new row. The
// code is fixed at "1", so two saves give two rows with the same code.
ArtigoGestao artigoSimples(const QString &designacao)
{
    ArtigoGestao a;
    a.codigo = QStringLiteral("1");
    a.designacao = designacao;
    return a;
}
} // namespace

// Each row lists codes, a parallel list of apagado flags, and the code expected next. In the first
// row " 12 " counts as 12 despite its blanks, while "A5" and "-3" are skipped, so the largest is
// 12 and the next is 13.
void TesteCatalogo::proximoCodigo_data()
{
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<QList<int>>("apagados");
    QTest::addColumn<int>("esperado");
    QTest::newRow("números, brancos, letras e negativos") << QStringList{"7", " 12 ", "A5", "-3"}
                                                          << QList<int>{0, 0, 0, 0} << 13;
    // "1 2" has an inner blank, so it is not a number, unlike " 12 " above.
    QTest::newRow("só letras dá 1") << QStringList{"ABC", "X1", "1 2"} << QList<int>{0, 0, 0} << 1;
    // The deleted item's 20 still counts, so the next code is 21 and never one an old item already
    // used.
    QTest::newRow("o código de um apagado conta") << QStringList{"3", "20"} << QList<int>{0, 1} << 21;
    // The 11-digit code is skipped rather than wrapped, so only 4 counts and the result is 5.
    QTest::newRow("fora do inteiro de 32 bits é ignorado") << QStringList{"99999999999", "4"} << QList<int>{0, 0} << 5;
    QTest::newRow("tabela vazia dá 1") << QStringList{} << QList<int>{} << 1;
}

void TesteCatalogo::proximoCodigo()
{
    QFETCH(QStringList, codigos);
    QFETCH(QList<int>, apagados);
    QFETCH(int, esperado);
    BdTeste bd;
    // Ids run from 1 in order. The apagados list must be at least as long as codigos.
    for (int i = 0; i < codigos.size(); ++i)
        inserirArtigo(bd, i + 1, codigos.at(i), QStringLiteral("Artigo"), QVariant(), 0, apagados.at(i));
    QCOMPARE(bd.db()->proximoCodigoArtigo(), esperado);
}

// Items without a family come first with an empty family name, then families by name (Acepipes
// before Bebidas), then designations within a family. Café sorts before Água because Á's code
// point is above C's. The disabled Pão is still listed, and the deleted item is not.
void TesteCatalogo::listaPorFamiliaEDesignacao()
{
    BdTeste bd;
    bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (1, 'Bebidas', '#123456'), (2, 'Acepipes', NULL)");
    inserirArtigo(bd, 1, "1", "Café", 1);
    inserirArtigo(bd, 2, "2", "Água", 1);
    inserirArtigo(bd, 3, "3", "Zeta", QVariant());
    inserirArtigo(bd, 4, "4", "Pão", 2, 1);
    inserirArtigo(bd, 5, "5", "Apagado", 2, 0, 1);
    QStringList ordem;
    for (const ArtigoGestao &a : bd.db()->gestaoArtigos())
        ordem << a.designacao + "/" + a.familia_nome;
    QCOMPARE(ordem, (QStringList{"Zeta/", "Pão/Acepipes", "Café/Bebidas", "Água/Bebidas"}));
    // Index 2 is Café in the order checked above. Its unit and VAT code were never inserted, yet
    // they come back as "un" and "normal".
    const ArtigoGestao cafe = bd.db()->gestaoArtigos().at(2);
    QCOMPARE(cafe.cor_hex, QStringLiteral("#123456"));
    QCOMPARE(cafe.unidade, QStringLiteral("un"));
    QCOMPARE(cafe.iva_codigo, QStringLiteral("normal"));
}

// Blank unit and VAT codes are saved as "un" and "normal", the designation keeps its blanks, and
// the stock is written because this is an insert. The row is marked for sync and gets a
// 36-character uid.
void TesteCatalogo::artigoNovoGravaNulosEPorOmissao()
{
    BdTeste bd;
    ArtigoGestao a = artigoSimples(QStringLiteral(" Bica "));
    a.unidade.clear();
    a.iva_codigo.clear();
    a.iva_compra_codigo.clear();
    a.stock = 12.5;
    QString erro;
    QVERIFY2(bd.db()->gestaoSalvarArtigo(a, erro), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT familia IS NULL AND seccao_id IS NULL AND img IS NULL FROM artigos").toInt(), 1);
    QCOMPARE(bd.valor("SELECT unidades || '/' || iva_codigo || '/' || iva_compra_codigo FROM artigos").toString(),
             QStringLiteral("un/normal/normal"));
    QCOMPARE(bd.valor("SELECT designacao FROM artigos").toString(), QStringLiteral(" Bica "));
    QCOMPARE(bd.valor("SELECT stock FROM artigos").toDouble(), 12.5);
    QCOMPARE(bd.valor("SELECT sync_pendente FROM artigos").toInt(), 1);
    QCOMPARE(bd.valor("SELECT length(uid) FROM artigos").toInt(), 36);
}

// The update changes the designation and family, and marks the row for sync again (0 to 1). The
// stock stays 7 and the uid is kept. Family 4 is written although no such family exists.
void TesteCatalogo::atualizarArtigoMantemStockEUid()
{
    BdTeste bd;
    bd.exec("INSERT INTO artigos (id, codigo, designacao, stock, uid, sync_pendente) VALUES (5, '5', 'Bica', 7, "
            "'00000000-0000-0000-0000-000000000005', 0)");
    ArtigoGestao a = bd.db()->gestaoArtigos().first();
    a.designacao = QStringLiteral("Bica cheia");
    a.stock = 99;
    a.familia = 4;
    QString erro;
    QVERIFY2(bd.db()->gestaoSalvarArtigo(a, erro), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT designacao || '/' || stock || '/' || uid || '/' || sync_pendente || '/' || familia "
                      "FROM artigos").toString(),
             QStringLiteral("Bica cheia/7/00000000-0000-0000-0000-000000000005/1/4"));
}

// The deleted row stays, with apagado 1 and sync_pendente 0, so it is not queued to send. It drops
// out of the list and out of the family's total.
void TesteCatalogo::artigoEliminadoFicaMarcadoSoLocalmente()
{
    BdTeste bd;
    bd.exec("INSERT INTO familias (id, nome) VALUES (1, 'Bebidas')");
    inserirArtigo(bd, 1, "1", "Café", 1);
    inserirArtigo(bd, 2, "2", "Chá", 1);
    QString erro;
    QVERIFY(bd.db()->gestaoEliminarArtigo(2, erro));
    QCOMPARE(bd.contar("artigos"), 2);
    QCOMPARE(bd.valor("SELECT apagado || '/' || sync_pendente FROM artigos WHERE id = 2").toString(),
             QStringLiteral("1/0"));
    QCOMPARE(bd.db()->gestaoArtigos().size(), 1);
    QCOMPARE(bd.db()->gestaoFamilias().first().total, 1);
}

namespace {
// One delete of the catalogue window, by kind of row.
bool eliminar(BdTeste &bd, const QString &tabela, int id)
{
    QString erro;
    if (tabela == "artigos")
        return bd.db()->gestaoEliminarArtigo(id, erro);
    if (tabela == "familias")
        return bd.db()->gestaoEliminarFamilia(id, erro);
    // Any name other than the two above is treated as a comment.
    return bd.db()->gestaoEliminarComentario(id, erro);
}
} // namespace

// Item 2 is inserted already deleted in the body, and 404 is never inserted.
void TesteCatalogo::eliminarOQueJaNaoExiste_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<int>("id");
    QTest::newRow("artigo que não existe") << "artigos" << 404;
    QTest::newRow("artigo já apagado") << "artigos" << 2;
    QTest::newRow("família que não existe") << "familias" << 404;
    QTest::newRow("comentário que não existe") << "comentarios" << 404;
}

// A row another path (another editor, a pull) removed since the list was
// read leaves nothing to delete: done, and nothing else changes.
void TesteCatalogo::eliminarOQueJaNaoExiste()
{
    QFETCH(QString, tabela);
    QFETCH(int, id);
    BdTeste bd;
    bd.exec("INSERT INTO familias (id, nome) VALUES (1, 'Bebidas')");
    inserirArtigo(bd, 1, "1", "Café", 1);
    inserirArtigo(bd, 2, "2", "Chá", 1, 0, 1);
    bd.exec("INSERT INTO comentarios (id, descricao) VALUES (1, 'sem gelo')");
    // Snapshot of each item's id, apagado and sync_pendente, plus every family and comment id,
    // compared after the delete to prove nothing changed.
    const QString antes = bd.valor("SELECT (SELECT group_concat(id || apagado || sync_pendente) FROM artigos) || '/' || "
                                   "(SELECT group_concat(id) FROM familias) || '/' || "
                                   "(SELECT group_concat(id) FROM comentarios)").toString();
    QVERIFY2(eliminar(bd, tabela, id), qPrintable(bd.db()->ultimoErro()));
    QCOMPARE(bd.valor("SELECT (SELECT group_concat(id || apagado || sync_pendente) FROM artigos) || '/' || "
                      "(SELECT group_concat(id) FROM familias) || '/' || "
                      "(SELECT group_concat(id) FROM comentarios)").toString(),
             antes);
}

// An item delete is an UPDATE that sets apagado, so its trigger fires on UPDATE. Families and
// comments are really deleted, so their triggers fire on DELETE.
void TesteCatalogo::eliminacaoRecusadaDeixaOErroDoMotor_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("gatilho");
    QTest::newRow("artigo") << "artigos" << "BEFORE UPDATE ON artigos";
    QTest::newRow("família") << "familias" << "BEFORE DELETE ON familias";
    QTest::newRow("comentário") << "comentarios" << "BEFORE DELETE ON comentarios";
}

// A statement that fails is a failure, with the driver's text as the last error.
void TesteCatalogo::eliminacaoRecusadaDeixaOErroDoMotor()
{
    QFETCH(QString, tabela);
    QFETCH(QString, gatilho);
    BdTeste bd;
    bd.exec("INSERT INTO familias (id, nome) VALUES (1, 'Bebidas')");
    inserirArtigo(bd, 1, "1", "Café", 1);
    bd.exec("INSERT INTO comentarios (id, descricao) VALUES (1, 'sem gelo')");
    // RAISE(ABORT) fails the statement with the text 'recusado', which must reach ultimoErro.
    bd.exec(QStringLiteral("CREATE TRIGGER recusar %1 BEGIN SELECT RAISE(ABORT, 'recusado'); END").arg(gatilho));
    QVERIFY(!eliminar(bd, tabela, 1));
    QVERIFY2(bd.db()->ultimoErro().contains("recusado"), qPrintable(bd.db()->ultimoErro()));
    // "0/1/1": the item is not marked deleted, and the family and the comment are still there.
    QCOMPARE(bd.valor("SELECT (SELECT apagado FROM artigos) || '/' || (SELECT count(*) FROM familias) || '/' || "
                      "(SELECT count(*) FROM comentarios)").toString(),
             QStringLiteral("0/1/1"));
}

// In Bebidas, total counts the active and the disabled item (2) and ativos only the active one
// (1). The deleted item counts in neither. The inactive family is still listed, here and in
// familiasSimples.
void TesteCatalogo::contagensDasFamilias()
{
    BdTeste bd;
    bd.exec("INSERT INTO familias (id, nome, ativo) VALUES (1, 'Bebidas', 1), (2, 'Vazia', 0)");
    inserirArtigo(bd, 1, "1", "Ativo", 1);
    inserirArtigo(bd, 2, "2", "Inativo", 1, 1);
    inserirArtigo(bd, 3, "3", "Apagado", 1, 0, 1);
    const QList<FamiliaGestao> familias = bd.db()->gestaoFamilias();
    QCOMPARE(familias.size(), 2);
    QCOMPARE(familias.at(0).nome, QStringLiteral("Bebidas"));
    QCOMPARE(familias.at(0).ativos, 1);
    QCOMPARE(familias.at(0).total, 2);
    QCOMPARE(familias.at(1).ativos, 0);
    QCOMPARE(familias.at(1).total, 0);
    const QList<std::pair<int, QString>> simples = bd.db()->familiasSimples();
    QCOMPARE(simples.size(), 2);
    QCOMPARE(simples.at(1).first, 2);
}

// Taking the largest id + 1 would hand a deleted family's id to the next one,
// which would then silently own the deleted family's items.
void TesteCatalogo::familiaNovaNaoHerdaArtigosDeUmaEliminada()
{
    BdTeste bd;
    bd.exec("INSERT INTO familias (id, nome) VALUES (3, 'Bebidas'), (8, 'Sobremesas')");
    inserirArtigo(bd, 1, "1", "Pudim", 8);
    QString erro;
    // The item keeps familia 8 after its family is gone, so a new family given id 8 would adopt
    // it.
    QVERIFY(bd.db()->gestaoEliminarFamilia(8, erro));
    QCOMPARE(bd.valor("SELECT familia FROM artigos WHERE id = 1").toInt(), 8);
    QVERIFY2(bd.db()->gestaoSalvarFamilia(0, QStringLiteral("Petiscos"), QStringLiteral("#e07b00"), QString(), erro),
             qPrintable(erro));
    const int novoId = bd.valor("SELECT id FROM familias WHERE nome = 'Petiscos'").toInt();
    QVERIFY(novoId != 8 && novoId != 3);
    // "36/1/1": a uid is generated, the row is queued for sync, and an empty image argument stores
    // NULL.
    QCOMPARE(bd.valor("SELECT length(uid) || '/' || sync_pendente || '/' || (img IS NULL) FROM familias WHERE id = ?",
                      {novoId}).toString(),
             QStringLiteral("36/1/1"));
    // With family 8 gone, Pudim shows no family name and no family counts it.
    QCOMPARE(bd.db()->gestaoArtigos().first().familia_nome, QString());
    for (const FamiliaGestao &f : bd.db()->gestaoFamilias())
        QCOMPARE(f.total, 0);
}

// A store made before the family ids came from the table: rebuilt once, rows
// kept, and no id that a family or an item has named is handed out again.
void TesteCatalogo::lojaAntigaGanhaIdsQueNaoVoltam()
{
    // Recreates the old table with a plain INTEGER PRIMARY KEY, and an item names family 12, which
    // never existed.
    BdTeste bd;
    bd.exec("DROP TABLE familias");
    bd.exec("CREATE TABLE familias (id INTEGER PRIMARY KEY, nome VARCHAR(80) NOT NULL, cor_hex VARCHAR(9), "
            "img VARCHAR(255), ativo TINYINT(1) NOT NULL DEFAULT 1, uid VARCHAR(36), "
            "sync_pendente TINYINT(1) NOT NULL DEFAULT 0)");
    bd.exec("INSERT INTO familias (id, nome, cor_hex, uid) VALUES (3, 'Bebidas', '#ff0000', 'u-3'), (8, 'Doces', NULL, NULL)");
    inserirArtigo(bd, 1, "1", "Órfão", 12);
    // Removing this migration's record makes the reconnect apply it again, rebuilding familias
    // with AUTOINCREMENT.
    bd.exec("DELETE FROM schema_migrations WHERE versao = 30");
    QVERIFY(bd.religar());
    QVERIFY(bd.valor("SELECT sql FROM sqlite_master WHERE name = 'familias'").toString().contains("AUTOINCREMENT"));
    // Every old row survives the rebuild, with NULL colour and uid kept as NULL.
    QCOMPARE(bd.valor("SELECT group_concat(id || ':' || nome || ':' || COALESCE(cor_hex, '') || ':' || "
                      "COALESCE(uid, ''), ',') FROM (SELECT * FROM familias ORDER BY id)").toString(),
             QStringLiteral("3:Bebidas:#ff0000:u-3,8:Doces::"));
    QCOMPARE(bd.valor("SELECT count(*) FROM sqlite_master WHERE name = 'idx_familias_uid'").toInt(), 1);
    QString erro;
    QVERIFY(bd.db()->gestaoSalvarFamilia(0, QStringLiteral("Nova"), QString(), QString(), erro));
    // 13 is one above the highest id named by a family (8) or by an item (12).
    QCOMPARE(bd.valor("SELECT id FROM familias WHERE nome = 'Nova'").toInt(), 13);
}

// Text made only of blanks (spaces, or a tab for the family) is refused with the given message.
void TesteCatalogo::semTextoRecusaSemEscrever_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("artigo") << "artigos" << "Designação obrigatória.";
    QTest::newRow("família") << "familias" << "Nome obrigatório.";
    QTest::newRow("comentário") << "comentarios" << "Designação obrigatória.";
}

void TesteCatalogo::semTextoRecusaSemEscrever()
{
    QFETCH(QString, tabela);
    QFETCH(QString, esperado);
    BdTeste bd;
    const int antes = bd.contar(tabela);
    QString erro;
    bool ok = true;
    if (tabela == "artigos")
        ok = bd.db()->gestaoSalvarArtigo(artigoSimples(QStringLiteral("   ")), erro);
    else if (tabela == "familias")
        ok = bd.db()->gestaoSalvarFamilia(0, QStringLiteral(" \t "), QStringLiteral("#e07b00"), QString(), erro);
    else
        ok = bd.db()->gestaoSalvarComentario(0, QStringLiteral("   "), erro);
    QVERIFY(!ok);
    QCOMPARE(erro, esperado);
    // The row count is unchanged, so the refusal happens before any insert.
    QCOMPARE(bd.contar(tabela), antes);
}

// A save with an id that matches no row fails instead of inserting. The item save reports
// erroRegistoNaoEncontrado, and the three tables stay empty.
void TesteCatalogo::idInexistenteNaoContaComoGravado()
{
    BdTeste bd;
    ArtigoGestao a = artigoSimples(QStringLiteral("Fantasma"));
    a.id = 404;
    QString erro;
    QVERIFY(!bd.db()->gestaoSalvarArtigo(a, erro));
    QCOMPARE(erro, DatabaseManager::erroRegistoNaoEncontrado());
    QVERIFY(!bd.db()->gestaoSalvarFamilia(404, QStringLiteral("X"), QString(), QString(), erro));
    QVERIFY(!bd.db()->gestaoSalvarComentario(404, QStringLiteral("X"), erro));
    QCOMPARE(bd.contar("artigos") + bd.contar("familias") + bd.contar("comentarios"), 0);
}

void TesteCatalogo::comentarioGuardadoComoEscrito()
{
    BdTeste bd;
    QString erro;
    // The comment is stored exactly as typed, doubled inner space and outer blanks included.
    QVERIFY(bd.db()->gestaoSalvarComentario(0, QStringLiteral(" sem  sal "), erro));
    const int id = bd.valor("SELECT id FROM comentarios").toInt();
    QCOMPARE(bd.valor("SELECT descricao || '/' || length(uid) || '/' || sync_pendente FROM comentarios").toString(),
             QStringLiteral(" sem  sal /36/1"));
    // Clearing the flag first proves it is the edit below that sets sync_pendente back to 1.
    bd.exec("UPDATE comentarios SET sync_pendente = 0");
    QVERIFY(bd.db()->gestaoSalvarComentario(id, QStringLiteral("bem passado"), erro));
    QCOMPARE(bd.db()->gestaoComentarios().first().descricao, QStringLiteral("bem passado"));
    QCOMPARE(bd.valor("SELECT sync_pendente FROM comentarios").toInt(), 1);
    // Unlike an item, a deleted comment's row is removed.
    QVERIFY(bd.db()->gestaoEliminarComentario(id, erro));
    QCOMPARE(bd.contar("comentarios"), 0);
}

// The adapters for the meta-object system: the VAT percents follow the codes,
// a family keeps its image, and a refusal comes back as "ok" false.
void TesteCatalogo::adaptadores()
{
    BdTeste bd;
    // AppFiscal must be initialised on this store before taxaPorCodigo and taxasIva are used
    // below.
    AppFiscal::init(bd.db());
    // The given iva of 99 is ignored: the stored rate follows iva_codigo. The purchase rate, unit
    // and sale flag come out as 23, "un" and 1 with none given.
    QVariantMap r = bd.db()->gestaoSalvarArtigoQml({{"designacao", "Bica"}, {"iva", 99}, {"iva_codigo", "reduzida"}});
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("erro").toString()));
    QCOMPARE(bd.valor("SELECT iva || '/' || iva_compra || '/' || unidades || '/' || flg_venda FROM artigos").toString(),
             QString("%1/23/un/1").arg(AppFiscal::taxaPorCodigo("reduzida")));
    // A refusal comes back as ok false, with the same message the plain writer gives.
    r = bd.db()->gestaoSalvarArtigoQml({{"designacao", " "}});
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("erro").toString(), QStringLiteral("Designação obrigatória."));
    const QVariantMap artigo = bd.db()->gestaoArtigosQml().first().toMap();
    // The QML item map carries the family name but not the family colour.
    QVERIFY(artigo.contains("familia_nome") && !artigo.contains("cor_hex"));

    bd.exec("INSERT INTO familias (id, nome, img) VALUES (4, 'Bebidas', 'bebidas.png')");
    // The QML family save takes no image, yet the existing 'bebidas.png' is kept.
    QVERIFY(bd.db()->gestaoSalvarFamiliaQml(4, "Refrescos", "#ffffff").value("ok").toBool());
    QCOMPARE(bd.valor("SELECT nome || '/' || img FROM familias WHERE id = 4").toString(),
             QStringLiteral("Refrescos/bebidas.png"));
    const QVariantMap familia = bd.db()->gestaoFamiliasQml().first().toMap();
    QCOMPARE(familia.value("total_artigos").toInt(), 0);
    QVERIFY(!familia.contains("img"));

    QVariantList taxas;
    for (double taxa : AppFiscal::taxasIva())
        taxas << taxa;
    QCOMPARE(bd.db()->taxasIvaQml(), taxas);
    // On an empty table the next code comes back as the string "1".
    QCOMPARE(bd.db()->proximoCodigoArtigoQml(), QStringLiteral("1"));
}

// Each of the five fields is refused at NaN, at either infinity and at magnitudes of 1e9 or more,
// and accepted at 999999999.99. The limit therefore lies between those two magnitudes.
void TesteCatalogo::numerosForaDosLimites_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<double>("valor");
    QTest::addColumn<bool>("aceite");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QList<std::pair<QString, double>> estranhos{
        {"NaN", nan}, {"+inf", inf}, {"-inf", -inf}, {"1e9", 1e9}, {"-1e9", -1e9}, {"1e12", 1e12}};
    for (const QString campo : {"preco1", "iva", "iva_compra", "stock", "stock_minimo"}) {
        for (const auto &[nome, valor] : estranhos)
            QTest::newRow(qPrintable(campo + " " + nome)) << campo << valor << false;
        QTest::newRow(qPrintable(campo + " quase 1e9")) << campo << 999999999.99 << true;
    }
    // A negative price is saved as typed, and so is a stock below zero; a
    // negative VAT rate would take VAT off the sale.
    QTest::newRow("preço negativo") << "preco1" << -5.0 << true;
    QTest::newRow("stock negativo") << "stock" << -5.0 << true;
    QTest::newRow("IVA negativo") << "iva" << -5.0 << false;
    QTest::newRow("IVA de compra negativo") << "iva_compra" << -5.0 << false;
}

// The item writer takes what a sale of the item can carry, as the sale
// writer bounds its lines, with the sale writer's text.
void TesteCatalogo::numerosForaDosLimites()
{
    QFETCH(QString, campo);
    QFETCH(double, valor);
    QFETCH(bool, aceite);
    BdTeste bd;
    ArtigoGestao a = artigoSimples(QStringLiteral(" Bica "));
    // Pointers to the five double fields, in the same order as campos, so indexOf picks the field
    // this row sets.
    double *const numeros[] = {&a.preco1, &a.iva, &a.iva_compra, &a.stock, &a.stock_minimo};
    const QStringList campos{"preco1", "iva", "iva_compra", "stock", "stock_minimo"};
    *numeros[campos.indexOf(campo)] = valor;
    QString erro;
    QCOMPARE(bd.db()->gestaoSalvarArtigo(a, erro), aceite);
    if (aceite) {
        QCOMPARE(bd.valor(QString("SELECT %1 FROM artigos").arg(campo)).toDouble(), valor);
        return;
    }
    // The message uses "Bica", the trimmed designation, although the row would store " Bica " with
    // its blanks.
    QCOMPARE(erro, t("erro.linha_fora_limites", {{"designacao", "Bica"}}));
    QCOMPARE(bd.contar("artigos"), 0);
    // An existing item is left as it was.
    QVERIFY(bd.db()->gestaoSalvarArtigo(artigoSimples(QStringLiteral("Bica")), erro));
    a.id = bd.valor("SELECT id FROM artigos").toInt();
    const QString antes = bd.valor("SELECT preco1 || '/' || iva || '/' || iva_compra || '/' || stock_minimo FROM artigos").toString();
    // Updates never write the stock, so a bad stock value passes. Every other field is refused.
    // Either way, the four other columns stay as they were.
    QCOMPARE(bd.db()->gestaoSalvarArtigo(a, erro), campo == "stock"); // the stock is not written on update
    QCOMPARE(bd.valor("SELECT preco1 || '/' || iva || '/' || iva_compra || '/' || stock_minimo FROM artigos").toString(), antes);
}

// A family's image that could not be read is not "no image": the save is
// refused with the failure and the family keeps its name and image.
void TesteCatalogo::familiaComImagemIlegivelNaoSeGrava()
{
    BdTeste bd;
    bd.exec("INSERT INTO familias (id, nome, img) VALUES (4, 'Bebidas', 'bebidas.png')");
    QVariantMap r;
    {
        // The probe denies reads of familias.img only while it lives. The block ends before the
        // checks so they can read the row.
        SondaSqlite sonda(bd.sql());
        sonda.negarLeitura(QStringLiteral("familias"), QStringLiteral("img"));
        r = bd.db()->gestaoSalvarFamiliaQml(4, "Refrescos", "#ffffff");
    }
    // The save fails with a non-empty error, and the old name stays instead of "Refrescos".
    QCOMPARE(r.value("ok").toBool(), false);
    QVERIFY(!r.value("erro").toString().isEmpty());
    QCOMPARE(bd.valor("SELECT nome || '/' || img FROM familias WHERE id = 4").toString(),
             QStringLiteral("Bebidas/bebidas.png"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TesteCatalogo)
#include "tst_Catalogo.moc"
