#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "FalhaSqlite.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "LigacaoSqlite.h"
#include "PassosDoProcesso.h"
#include "PassosFalhados.h"
#include "PastaTeste.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// The items the order screen sells, as the data layer reads them: each
// column as Qt's layer reads the same row, whatever a store holds (nulls,
// texts where numbers go, bytes, long and odd names), and a read that fails
// at any of its rows or on any read of the file gives no item and the
// disk's words, as Qt's layer told them.
class TesteArtigosLidos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void comoACamadaQt_data();
    void comoACamadaQt();
    void passoFalhadoEmCadaLinha();
    void leiturasDoFicheiroFalhadas_data();
    void leiturasDoFicheiroFalhadas();
    void paginaDanificada();
    void rotasComoACamadaQt_data();
    void rotasComoACamadaQt();
    void rotasComPassoFalhado();
    void catalogoComRotasComPassoFalhado();
};

namespace {
const char *const ITENS_DO_CATALOGO = "FROM artigos a LEFT JOIN familias";

const char *const COLUNAS = "INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, img, desactivo, "
                            "apagado, unidades, flg_venda, iva_codigo) ";

// Families of every kind (an inactive one, a long name, no colour) and
// items over them whose family, image, unit and VAT code change from row to
// row, each at its own pace, in ASCII and not.
void catalogo(BdTeste &bd, int artigos)
{
    bd.exec(QStringLiteral("INSERT INTO familias (id, nome, cor_hex, ativo) VALUES (1, 'Bebidas', '#3366ff', 1), "
                           "(2, 'Pratos de bacalhau à Brás, à Gomes de Sá e com natas, gratinados no forno a lenha "
                           "da casa, servidos com salada mista e batata a murro', NULL, 1), (3, 'Antigas', '', 0)"));
    bd.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                .arg(artigos)
            + QLatin1String(COLUNAS)
            + QStringLiteral("SELECT i, 'C' || i, 'Artigo ' || i, i * 1.1, CASE i % 4 WHEN 0 THEN 6 ELSE 23.5 END, "
                             "1 + i % 3, CASE WHEN i % 2 = 0 THEN 'a' || i || '.png' END, 0, 0, "
                             "CASE i % 4 WHEN 0 THEN 'un' WHEN 1 THEN 'kg' WHEN 2 THEN '' ELSE 'dúzia' END, 1, "
                             "CASE i % 5 WHEN 0 THEN 'normal' WHEN 1 THEN 'reduzida' WHEN 2 THEN 'intermédia' END "
                             "FROM n"));
}

QString comNulo(const QString &texto)
{
    return texto.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + texto + QLatin1Char('"');
}

QString numero(double valor)
{
    return QString::number(valor, 'g', 17);
}

// Every field, a null text told from an empty one.
QStringList descrever(const QList<Artigo> &artigos)
{
    QStringList linhas;
    for (const Artigo &a : artigos) {
        linhas << QStringList{QString::number(a.id), comNulo(a.codigo), comNulo(a.designacao), numero(a.preco),
                              numero(a.iva), QString::number(a.familiaId), comNulo(a.familiaNome), comNulo(a.corHex),
                              comNulo(a.img), QString::number(a.ativo), QString::number(a.flgVenda),
                              comNulo(a.unidade), comNulo(a.ivaCodigo)}
                      .join(QLatin1Char('|'));
    }
    return linhas;
}

// The items' statement as the data layer stepped it, seen from the
// process's own sqlite3_step: a read that bypassed it would escape every
// sweep of the reads.
struct Lidos {
    bool ok = false;
    QList<Artigo> artigos;
    QString erro;
    QString sql;
};

Lidos pelaBase(BdTeste &bd, bool soAtivos)
{
    Lidos l;
    PassosDoProcesso::desviar([&l](sqlite3_stmt *instrucao, const std::function<int()> &real) {
        const char *sql = sqlite3_sql(instrucao);
        if (sql && QByteArray(sql).contains(ITENS_DO_CATALOGO))
            l.sql = QString::fromUtf8(sql);
        return real();
    });
    l.ok = bd.db()->artigos(soAtivos, l.artigos, l.erro);
    PassosDoProcesso::desviar({});
    return l;
}

// The same statement read through Qt's layer, each column converted as the
// order screen's reader has always converted it.
Lidos pelaCamadaQt(BdTeste &bd, const QString &sql)
{
    Lidos l;
    l.sql = sql;
    QSqlQuery q(bd.sql());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        l.erro = FalhaSqlite::texto(q.lastError());
        return l;
    }
    while (q.next()) {
        Artigo a;
        a.id = q.value(0).toInt();
        a.codigo = q.value(1).toString();
        a.designacao = q.value(2).toString();
        a.preco = q.value(3).toDouble();
        a.iva = q.value(4).toDouble();
        a.familiaId = q.value(5).toInt();
        a.familiaNome = q.value(6).toString();
        a.corHex = q.value(7).toString();
        a.img = q.value(8).toString();
        a.ativo = !q.value(9).toBool();
        a.flgVenda = q.value(10).toBool();
        const QString unidade = q.value(11).toString();
        a.unidade = unidade.isEmpty() ? QStringLiteral("un") : unidade;
        const QString ivaCodigo = q.value(12).toString();
        a.ivaCodigo = ivaCodigo.isEmpty() ? QStringLiteral("normal") : ivaCodigo;
        l.artigos << a;
    }
    l.ok = !q.lastError().isValid();
    if (!l.ok)
        l.erro = FalhaSqlite::texto(q.lastError());
    return l;
}

// The statements of the terminal's connection that read the items: none
// once a read has ended, however it ended.
int instrucoesDosItens(BdTeste &bd)
{
    sqlite3 *ligacao = LigacaoSqlite::de(bd.sql());
    int n = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(ligacao, nullptr); s; s = sqlite3_next_stmt(ligacao, s)) {
        const char *sql = sqlite3_sql(s);
        n += sql && QByteArray(sql).contains(ITENS_DO_CATALOGO) ? 1 : 0;
    }
    return n;
}

// Every read of the file comes again from the disk.
void largarCache(BdTeste &bd)
{
    bd.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    bd.exec(QStringLiteral("PRAGMA shrink_memory"));
}

QString sementeDoCatalogo(int artigos)
{
    return BdTeste::semente(QStringLiteral("catalogo-%1").arg(artigos), [artigos](BdTeste &bd) { catalogo(bd, artigos); });
}

// The routes to production: every item of the catalogue in a section of
// its own kind (a printer, none, a printer that is not there, an inactive
// section), then the odd row of each case.
const char *const ROTAS_DOS_ITENS = "INNER JOIN seccoes s ON s.id = a.seccao_id";

void seccoes(BdTeste &bd)
{
    bd.exec(QStringLiteral("INSERT INTO impressoras (id, nome, tipo, destino) VALUES (40, 'Cozinha', 'fisica', "
                           "'192.168.1.40:9100'), (41, 'Copa à esquerda', 'ecra', NULL)"));
    bd.exec(QStringLiteral("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (50, 'Cozinha', 40, 1), "
                           "(51, 'Bar', NULL, 1), (52, 'Pastelaria é doce', 41, 1), (53, 'Grelha', 99, 1), "
                           "(54, 'Fechada', 40, 0)"));
    bd.exec(QStringLiteral("UPDATE artigos SET seccao_id = 50 + id % 5"));
}

QStringList descrever(const QMap<int, ArtigoSeccaoInfo> &mapa)
{
    QStringList linhas;
    for (auto it = mapa.cbegin(); it != mapa.cend(); ++it) {
        const ArtigoSeccaoInfo &r = it.value();
        linhas << QStringList{QString::number(it.key()), comNulo(r.seccao), comNulo(r.impressora), comNulo(r.tipo),
                              comNulo(r.destino), comNulo(r.codigo), comNulo(r.designacao)}
                      .join(QLatin1Char('|'));
    }
    return linhas;
}

// The routes' statement read through Qt's layer, as the data layer has
// always read it.
bool rotasPelaCamadaQt(BdTeste &bd, const QString &sql, QMap<int, ArtigoSeccaoInfo> &mapa, QString &erro)
{
    QSqlQuery q(bd.sql());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    while (q.next()) {
        const bool temImpressora = !q.value(2).isNull();
        ArtigoSeccaoInfo info;
        info.seccao = q.value(1).toString();
        info.impressora = temImpressora ? q.value(3).toString() : t(QStringLiteral("gestao.tipo_ecra_curto"));
        info.tipo = temImpressora ? q.value(4).toString() : QStringLiteral("ecra");
        info.destino = q.value(5).toString();
        info.codigo = q.value(6).toString();
        info.designacao = q.value(7).toString();
        mapa.insert(q.value(0).toInt(), info);
    }
    if (!q.lastError().isValid())
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

// The routes as the data layer read them, with the statement it stepped.
bool rotasPelaBase(BdTeste &bd, QMap<int, ArtigoSeccaoInfo> &mapa, QString &erro, QString &sql)
{
    PassosDoProcesso::desviar([&sql](sqlite3_stmt *instrucao, const std::function<int()> &real) {
        const char *texto = sqlite3_sql(instrucao);
        if (texto && QByteArray(texto).contains(ROTAS_DOS_ITENS))
            sql = QString::fromUtf8(texto);
        return real();
    });
    const bool ok = bd.db()->mapaArtigoSeccao(mapa, erro);
    PassosDoProcesso::desviar({});
    return ok;
}

const int POUCOS = 36;
const int MUITOS = 600; // over many pages of the file
} // namespace

void TesteArtigosLidos::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteArtigosLidos::init()
{
    CacheDoTerminal::aplicar();
}

void TesteArtigosLidos::comoACamadaQt_data()
{
    QTest::addColumn<QString>("valores");
    // id, codigo, designacao, preco1, iva, familia, img, desactivo, apagado, unidades, flg_venda, iva_codigo
    QTest::newRow("nothing odd") << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("price with three decimals") << "(900, 'P1', 'Prego', 12.345, 13.5, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("whole price, negative VAT") << "(900, 'P1', 'Prego', 7, -0.01, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("price as a text with a comma") << "(900, 'P1', 'Prego', '1,50', '23 %', 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("price as bytes") << "(900, 'P1', 'Prego', x'312e35', 1e300, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("code and image null") << "(900, NULL, 'Prego', 8.5, 23, 1, NULL, 0, 0, NULL, 1, NULL)";
    QTest::newRow("code, image, unit and VAT code empty") << "(900, '', 'Prego', 8.5, 23, 1, '', 0, 0, '', 1, '')";
    QTest::newRow("image") << "(900, 'P1', 'Prego', 8.5, 23, 1, 'prego no pão.png', 0, 0, 'kg', 1, 'isento')";
    QTest::newRow("150 letters, no blank") << "(900, 'P1', replace(hex(zeroblob(75)), '0', 'Á'), 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("accents, emoji, a blank at the end") << "(900, 'Ç1', 'Caldeirada 🐟 à Brás ', 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("a character that is none") << "(900, 'P1', 'Prego' || char(65534) || char(65535), 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("UTF-8 cut short") << "(900, CAST(x'50c3' AS TEXT), CAST(x'4361c3a7c3' AS TEXT), 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("a zero byte inside") << "(900, 'P1', CAST(x'5072650067' AS TEXT), 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("name and unit as bytes") << "(900, x'50', x'4361666520c3a0', 8.5, 23, 1, x'6b67', 0, 0, x'6b67', 1, 'normal')";
    QTest::newRow("family as a text") << "(900, 'P1', 'Prego', 8.5, 23, 'um', NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("family with decimals") << "(900, 'P1', 'Prego', 8.5, 23, 1.5, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("family past an int") << "(900, 'P1', 'Prego', 8.5, 23, 4294967297, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("family that is not there") << "(900, 'P1', 'Prego', 8.5, 23, 99, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("no family") << "(900, 'P1', 'Prego', 8.5, 23, NULL, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("inactive family") << "(900, 'P1', 'Prego', 8.5, 23, 3, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("id past an int") << "(8589934593, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("inactive") << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 1, 0, 'un', 1, 'normal')";
    QTest::newRow("inactive as 2") << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 2, 0, 'un', 1, 'normal')";
    QTest::newRow("inactive as a text") << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 'false', 0, 'un', 1, 'normal')";
    QTest::newRow("inactive with decimals") << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0.5, 0, 'un', 1, 'normal')";
    QTest::newRow("deleted") << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 1, 'un', 1, 'normal')";
    QTest::newRow("not for sale") << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 0, 'normal')";
    QTest::newRow("for sale as a text") << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 'sim', 'normal')";
    QTest::newRow("unit and VAT code as numbers") << "(900, 'P1', 'Prego', 8.5, 23, 1, 7, 0, 0, 1.25, 1, 3)";
}

// The catalogue with one odd item, read by the data layer and by Qt's
// layer, active items only and every one: the same rows, field by field.
void TesteArtigosLidos::comoACamadaQt()
{
    QFETCH(QString, valores);
    BdTeste bd(sementeDoCatalogo(POUCOS));
    bd.exec(QLatin1String(COLUNAS) + QStringLiteral("VALUES ") + valores);
    QCOMPARE(bd.contar(QStringLiteral("artigos")), POUCOS + 1);
    for (const bool soAtivos : {true, false}) {
        const Lidos lidos = pelaBase(bd, soAtivos);
        QVERIFY2(lidos.ok, qPrintable(lidos.erro));
        QVERIFY2(!lidos.sql.isEmpty(), "the items' statement never went through the process's sqlite3_step");
        const Lidos qt = pelaCamadaQt(bd, lidos.sql);
        QVERIFY2(qt.ok, qPrintable(qt.erro));
        QVERIFY(qt.artigos.size() >= POUCOS);
        QCOMPARE(descrever(lidos.artigos), descrever(qt.artigos));
        QCOMPARE(instrucoesDosItens(bd), 0);
    }
}

// Each step of the items' statement fails in turn, the first, one at every
// row and the one that would end it: no item is given, and the words are
// those Qt's layer gave the same failure, naming the disk.
void TesteArtigosLidos::passoFalhadoEmCadaLinha()
{
    BdTeste bd(sementeDoCatalogo(POUCOS));
    const Lidos semFalha = pelaBase(bd, true);
    QVERIFY2(semFalha.ok, qPrintable(semFalha.erro));
    int passos = 0;
    {
        const PassosFalhados contagem(0);
        QList<Artigo> artigos;
        QString erro;
        QVERIFY(bd.db()->artigos(true, artigos, erro));
        passos = contagem.contados();
    }
    QCOMPARE(passos, int(semFalha.artigos.size()) + 1); // every row, then the end
    const QString disco = inicioDaFalhaDoDisco(bd.pasta());
    for (int n = 1; n <= passos; ++n) {
        const QByteArray onde = QByteArray("step ") + QByteArray::number(n);
        Lidos lidos;
        lidos.artigos = {Artigo()}; // what the caller held before: not kept
        QString falhada;
        {
            const PassosFalhados falha(n);
            lidos.ok = bd.db()->artigos(true, lidos.artigos, lidos.erro);
            falhada = falha.falhada();
        }
        QVERIFY2(falhada.contains(QLatin1String(ITENS_DO_CATALOGO)), qPrintable(onde + ": " + falhada));
        QVERIFY2(!lidos.ok && lidos.artigos.isEmpty(), onde.constData());
        QVERIFY2(lidos.erro.startsWith(disco), qPrintable(onde + ": " + lidos.erro));
        QCOMPARE(instrucoesDosItens(bd), 0);
        Lidos qt;
        {
            const PassosFalhados falha(n);
            qt = pelaCamadaQt(bd, semFalha.sql);
        }
        QVERIFY2(!qt.ok, onde.constData());
        QCOMPARE(lidos.erro, qt.erro);
        // The disk answers again: the whole catalogue.
        QList<Artigo> depois;
        QString erro;
        QVERIFY2(bd.db()->artigos(true, depois, erro), qPrintable(onde + ": " + erro));
        QCOMPARE(descrever(depois), descrever(semFalha.artigos));
    }
}

void TesteArtigosLidos::leiturasDoFicheiroFalhadas_data()
{
    QTest::addColumn<bool>("emDiante");
    QTest::newRow("one read") << false;
    QTest::newRow("every read from then on") << true;
}

// Each read of the store's file fails in turn (EIO, as a failing card), on
// a catalogue over many pages: the items are all read, or none is given
// and the words are those Qt's layer gave the same failure, naming the
// disk. The store is read through SQLite's own file layer.
void TesteArtigosLidos::leiturasDoFicheiroFalhadas()
{
    QFETCH(bool, emDiante);
    BdTeste bd(sementeDoCatalogo(MUITOS));
    sqlite3 *ligacao = LigacaoSqlite::de(bd.sql());
    char *camada = nullptr;
    QCOMPARE(sqlite3_file_control(ligacao, "main", SQLITE_FCNTL_VFSNAME, &camada), SQLITE_OK);
    QCOMPARE(QByteArray(camada), QByteArray("unix"));
    sqlite3_free(camada);

    const QString disco = inicioDaFalhaDoDisco(bd.pasta());
    const Lidos semFalha = pelaBase(bd, true);
    QVERIFY2(semFalha.ok, qPrintable(semFalha.erro));
    QCOMPARE(semFalha.artigos.size(), MUITOS);
    int recusas = 0;
    VarrimentoDeLeituras v(emDiante);
    while (v.proxima()) {
        const QByteArray onde = QByteArray("read ") + QByteArray::number(v.falharNo());
        Lidos lidos;
        v.falhando(bd, [&] { lidos = pelaBase(bd, true); });
        QCOMPARE(instrucoesDosItens(bd), 0);
        Lidos qt;
        largarCache(bd);
        {
            const LeiturasEmSequencia leituras(bd.pasta(), v.falharNo(), emDiante);
            qt = pelaCamadaQt(bd, semFalha.sql);
        }
        QVERIFY2(lidos.ok == qt.ok, qPrintable(onde + ": " + lidos.erro + " / " + qt.erro));
        if (lidos.ok) {
            QCOMPARE(descrever(lidos.artigos), descrever(semFalha.artigos));
            continue;
        }
        ++recusas;
        QVERIFY2(lidos.artigos.isEmpty(), onde.constData());
        QVERIFY2(lidos.erro.startsWith(disco), qPrintable(onde + ": " + lidos.erro));
        QCOMPARE(lidos.erro, qt.erro);
    }
    QVERIFY(recusas > 0);
    exigirAlcance(v.falhadas(), {QLatin1String(ITENS_DO_CATALOGO)});
}

// A page of the items' table damaged on the disk: no item, the store named
// as damaged in the words Qt's layer gave.
void TesteArtigosLidos::paginaDanificada()
{
    QTemporaryDir pasta(PastaTeste::modelo());
    const QString danificada = pasta.filePath(QStringLiteral("danificada.sqlite"));
    int pagina = 0;
    int tamanho = 0;
    {
        BdTeste bd(sementeDoCatalogo(MUITOS));
        tamanho = bd.valor(QStringLiteral("PRAGMA page_size")).toInt();
        pagina = bd.valor(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'artigos' AND pagetype = 'leaf' "
                                         "ORDER BY pageno LIMIT 1 OFFSET (SELECT COUNT(*) / 2 FROM dbstat "
                                         "WHERE name = 'artigos' AND pagetype = 'leaf')")).toInt();
        bd.db()->desligar();
        QVERIFY(QFile::copy(bd.caminho(), danificada));
    }
    QVERIFY(pagina > 1);
    {
        QFile f(danificada);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(qint64(pagina - 1) * tamanho));
        QVERIFY(f.write(QByteArray(16, '\xff')) == 16);
    }
    BdTeste bd(danificada);
    const Lidos lidos = pelaBase(bd, true);
    QVERIFY(!lidos.ok);
    QVERIFY(lidos.artigos.isEmpty());
    QCOMPARE(instrucoesDosItens(bd), 0);
    const QString marca = QStringLiteral("\x01");
    const QString danificadaTexto = t(QStringLiteral("erro.base_danificada"),
                                      {{QStringLiteral("pasta"), bd.pasta()}, {QStringLiteral("erro"), marca}})
                                        .section(marca, 0, 0);
    QVERIFY2(lidos.erro.startsWith(danificadaTexto), qPrintable(lidos.erro));
    QCOMPARE(lidos.erro, pelaCamadaQt(bd, lidos.sql).erro);
}

void TesteArtigosLidos::rotasComoACamadaQt_data()
{
    QTest::addColumn<QString>("seccao");
    QTest::addColumn<QString>("valores");
    // id, codigo, designacao, preco1, iva, familia, img, desactivo, apagado, unidades, flg_venda, iva_codigo
    const QString artigo = QStringLiteral("(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')");
    QTest::newRow("a printer") << "50" << artigo;
    QTest::newRow("no printer") << "51" << artigo;
    QTest::newRow("a printer that is not there") << "53" << artigo;
    QTest::newRow("an inactive section") << "54" << artigo;
    QTest::newRow("no section") << "NULL" << artigo;
    QTest::newRow("a section that is not there") << "98" << artigo;
    QTest::newRow("section as a text") << "'50'" << artigo;
    QTest::newRow("code null, odd name")
        << "52" << "(900, NULL, 'Caldeirada 🐟 à Brás' || char(65534), 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("code and name as bytes") << "50" << "(900, x'50', x'4361666520c3a0', 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("UTF-8 cut short") << "50" << "(900, CAST(x'50c3' AS TEXT), CAST(x'4361c3a7c3' AS TEXT), 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("id past an int") << "50" << "(8589934593, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 1, 'normal')";
    QTest::newRow("inactive") << "50" << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 1, 0, 'un', 1, 'normal')";
    QTest::newRow("deleted") << "50" << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 1, 'un', 1, 'normal')";
    QTest::newRow("not for sale") << "50" << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 0, 'normal')";
    QTest::newRow("for sale as a text") << "50" << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 'sim', 'normal')";
    QTest::newRow("for sale as 2") << "50" << "(900, 'P1', 'Prego', 8.5, 23, 1, NULL, 0, 0, 'un', 2, 'normal')";
    QTest::newRow("section with decimals") << "50.5" << artigo;
    QTest::newRow("section as bytes") << "x'3530'" << artigo;
    QTest::newRow("section as a word") << "'Cozinha'" << artigo;
    QTest::newRow("section past an int") << "4294967346" << artigo;
}

// The routes to production of a catalogue whose items are all in sections,
// with one odd row, read by the data layer and by Qt's layer: the same
// routes, field by field.
void TesteArtigosLidos::rotasComoACamadaQt()
{
    QFETCH(QString, seccao);
    QFETCH(QString, valores);
    BdTeste bd(sementeDoCatalogo(POUCOS));
    seccoes(bd);
    bd.exec(QLatin1String(COLUNAS) + QStringLiteral("VALUES ") + valores);
    bd.exec(QStringLiteral("UPDATE artigos SET seccao_id = %1 WHERE id NOT IN (SELECT id FROM artigos ORDER BY id "
                           "LIMIT %2)").arg(seccao).arg(POUCOS));
    QMap<int, ArtigoSeccaoInfo> lidas;
    QString erro;
    QString sql;
    QVERIFY2(rotasPelaBase(bd, lidas, erro, sql), qPrintable(erro));
    QVERIFY2(!sql.isEmpty(), "the routes' statement never went through the process's sqlite3_step");
    QMap<int, ArtigoSeccaoInfo> qt;
    QVERIFY2(rotasPelaCamadaQt(bd, sql, qt, erro), qPrintable(erro));
    QVERIFY(qt.size() >= POUCOS * 3 / 5);
    QCOMPARE(descrever(lidas), descrever(qt));

    // The order screen reads both at once: the same items, the same routes.
    QList<Artigo> artigos;
    QMap<int, ArtigoSeccaoInfo> rotas;
    QVERIFY2(bd.db()->artigosComRotas(artigos, rotas, erro), qPrintable(erro));
    const Lidos sos = pelaBase(bd, true);
    QVERIFY2(sos.ok, qPrintable(sos.erro));
    QCOMPARE(descrever(artigos), descrever(sos.artigos));
    QCOMPARE(descrever(rotas), descrever(lidas));
}

// Each step of the routes' statement fails in turn: no route is given, and
// the words are those Qt's layer gave the same failure, naming the disk;
// once the disk answers, every route.
void TesteArtigosLidos::rotasComPassoFalhado()
{
    BdTeste bd(sementeDoCatalogo(POUCOS));
    seccoes(bd);
    QMap<int, ArtigoSeccaoInfo> semFalha;
    QString erro;
    QString sql;
    QVERIFY2(rotasPelaBase(bd, semFalha, erro, sql), qPrintable(erro));
    QVERIFY(!semFalha.isEmpty());
    int passos = 0;
    {
        const PassosFalhados contagem(0);
        QMap<int, ArtigoSeccaoInfo> mapa;
        QVERIFY(bd.db()->mapaArtigoSeccao(mapa, erro));
        passos = contagem.contados();
    }
    QCOMPARE(passos, int(semFalha.size()) + 1); // every row, then the end
    const QString disco = inicioDaFalhaDoDisco(bd.pasta());
    for (int n = 1; n <= passos; ++n) {
        const QByteArray onde = QByteArray("step ") + QByteArray::number(n);
        QMap<int, ArtigoSeccaoInfo> mapa{{1, ArtigoSeccaoInfo()}}; // what the caller held before: not kept
        QString erroBase;
        QString falhada;
        bool ok = true;
        {
            const PassosFalhados falha(n);
            ok = bd.db()->mapaArtigoSeccao(mapa, erroBase);
            falhada = falha.falhada();
        }
        QVERIFY2(falhada.contains(QLatin1String(ROTAS_DOS_ITENS)), qPrintable(onde + ": " + falhada));
        QVERIFY2(!ok && mapa.isEmpty(), onde.constData());
        QVERIFY2(erroBase.startsWith(disco), qPrintable(onde + ": " + erroBase));
        QMap<int, ArtigoSeccaoInfo> qt;
        QString erroQt;
        {
            const PassosFalhados falha(n);
            QVERIFY2(!rotasPelaCamadaQt(bd, sql, qt, erroQt), onde.constData());
        }
        QCOMPARE(erroBase, erroQt);
        QMap<int, ArtigoSeccaoInfo> depois;
        QVERIFY2(bd.db()->mapaArtigoSeccao(depois, erro), qPrintable(onde + ": " + erro));
        QCOMPARE(descrever(depois), descrever(semFalha));
    }
}

// Each step of the order screen's read of the items and their routes fails
// in turn, in either of its statements: neither items nor routes are
// given, the words name the disk; once the disk answers, all of them.
void TesteArtigosLidos::catalogoComRotasComPassoFalhado()
{
    BdTeste bd(sementeDoCatalogo(POUCOS));
    seccoes(bd);
    QList<Artigo> artigos;
    QMap<int, ArtigoSeccaoInfo> rotas;
    QString erro;
    int passos = 0;
    {
        const PassosFalhados contagem(0);
        QVERIFY2(bd.db()->artigosComRotas(artigos, rotas, erro), qPrintable(erro));
        passos = contagem.contados();
    }
    QVERIFY(!rotas.isEmpty());
    const QStringList semFalha = descrever(artigos) + descrever(rotas);
    const int seccoesAtivas = bd.valor(QStringLiteral("SELECT COUNT(*) FROM seccoes WHERE ativo = 1")).toInt();
    QCOMPARE(passos, seccoesAtivas + 1 + int(artigos.size()) + 1); // every section and item, then each end
    const QString disco = inicioDaFalhaDoDisco(bd.pasta());
    QStringList falhadas;
    for (int n = 1; n <= passos; ++n) {
        const QByteArray onde = QByteArray("step ") + QByteArray::number(n);
        artigos = {Artigo()}; // what the caller held before: not kept
        rotas = {{1, ArtigoSeccaoInfo()}};
        QString erroBase;
        bool ok = true;
        {
            const PassosFalhados falha(n);
            ok = bd.db()->artigosComRotas(artigos, rotas, erroBase);
            falhadas << falha.falhada();
        }
        QVERIFY2(!ok && artigos.isEmpty() && rotas.isEmpty(), onde.constData());
        QVERIFY2(erroBase.startsWith(disco), qPrintable(onde + ": " + erroBase));
        QCOMPARE(instrucoesDosItens(bd), 0);
        QVERIFY2(bd.db()->artigosComRotas(artigos, rotas, erro), qPrintable(onde + ": " + erro));
        QCOMPARE(descrever(artigos) + descrever(rotas), semFalha);
    }
    exigirAlcance(falhadas, {QStringLiteral("FROM seccoes s LEFT JOIN impressoras"), QLatin1String(ITENS_DO_CATALOGO)});
}

QTEST_MAIN(TesteArtigosLidos)
#include "tst_ArtigosLidos.moc"
