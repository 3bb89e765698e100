#include "BdTeste.h"
#include "ContagemTabelas.h"
#include "I18n.h"
#include "LigacaoTeste.h"
#include "PassosFalhados.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlRecord>
#include <QTest>

namespace {
// ---- What a fresh connection reads of the store ----

// Every row of `tabela`, in id order, one "column=value" list a row.
QStringList linhas(const QSqlDatabase &db, const QString &tabela)
{
    QStringList r;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(tabela)))
        return {QStringLiteral("unreadable: ") + q.lastError().text()};
    while (q.next()) {
        QStringList colunas;
        for (int i = 0; i < q.record().count(); ++i)
            colunas << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
        r << colunas.join(QLatin1Char(','));
    }
    return r;
}

// The row count of every table, and every row of the configuration (the
// cursors among it) and of `tabelas`, read on a connection of its own.
QString guardado(const QString &caminho, const QStringList &tabelas)
{
    const QString nome = QStringLiteral("guardado");
    QString r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(caminho);
        if (!db.open())
            return QStringLiteral("not opened: ") + db.lastError().text();
        const QMap<QString, int> contagens = contarTodasAsTabelas(db);
        for (auto it = contagens.cbegin(); it != contagens.cend(); ++it)
            r += it.key() + QLatin1Char('=') + QString::number(it.value()) + QLatin1Char(' ');
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT chave, valor FROM config ORDER BY chave"));
        while (q.next())
            r += QLatin1Char('\n') + q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        for (const QString &tabela : tabelas)
            r += QLatin1Char('\n') + tabela + QStringLiteral(": ") + linhas(db, tabela).join(QStringLiteral(" | "));
    }
    QSqlDatabase::removeDatabase(nome);
    return r;
}

// The start of the sentence that names the store's disk as the one that failed.
QString inicioDaFalhaDoDisco(const QString &pasta)
{
    const QString marca = QStringLiteral("\x01");
    return t(QStringLiteral("erro.disco_falhou"), {{QStringLiteral("pasta"), pasta}, {QStringLiteral("erro"), marca}})
        .section(marca, 0, 0);
}

// ---- What the store holds before ----

const QStringList TABELAS_DO_CATALOGO{"familias", "seccoes"};

// A catalogue with a family sent before, a family changed here and waiting
// for its push, and a section changed here under the id the server gives
// another one.
void guardarCatalogo(BdTeste &bd)
{
    bd.exec("DELETE FROM familias");
    bd.exec("DELETE FROM seccoes");
    bd.exec("INSERT INTO familias (id, nome, uid, sync_pendente) VALUES (1, 'Cafés', 'f1', 0), (2, 'Local', 'f2', 1)");
    bd.exec("INSERT INTO seccoes (id, nome, uid, sync_pendente) VALUES (7, 'Cozinha', 's7', 1)");
}

// The store built once by `montar`, copied for every run.
QString semear(const QString &pasta, const std::function<void(BdTeste &)> &montar)
{
    BdTeste bd;
    montar(bd);
    bd.db()->desligar();
    const QString semente = QDir(pasta).filePath(QStringLiteral("semente.sqlite"));
    QFile::remove(semente);
    return QFile::copy(bd.caminho(), semente) ? semente : QString();
}

// What one run of an act left, with the failing read `falharNo` (none when 0).
struct Corrida {
    bool ok = false;
    QString erro;
    QString antes;
    QString depois;
    QString falhada;
    int contados = 0;
    QString disco;
};

using Ato = std::function<bool(LigacaoTeste &, QString &)>;

Corrida correr(const QString &semente, const QStringList &tabelas, const Ato &ato, int falharNo,
               QString *depoisDeVoltar = nullptr)
{
    Corrida c;
    BdTeste bd(semente);
    LigacaoTeste ligacao(bd.db());
    c.disco = inicioDaFalhaDoDisco(bd.pasta());
    c.antes = guardado(bd.caminho(), tabelas);
    {
        PassosFalhados falha(falharNo);
        c.ok = ato(ligacao, c.erro);
        c.contados = falha.contados();
        c.falhada = falha.falhada();
    }
    c.depois = guardado(bd.caminho(), tabelas);
    if (depoisDeVoltar) {
        QString erro;
        *depoisDeVoltar = ato(ligacao, erro) ? guardado(bd.caminho(), tabelas) : QStringLiteral("refused: ") + erro;
    }
    return c;
}

// The act run once per read it makes, that one failing: each run ends as the
// run with no fault does, or is refused naming the disk with nothing stored
// changed, and the same act then works once the disk answers.
void cadaLeituraFalhada(const QString &semente, const QStringList &tabelas, const Ato &ato)
{
    const Corrida certa = correr(semente, tabelas, ato, 0);
    QVERIFY2(certa.ok, qPrintable(certa.erro));
    QVERIFY(certa.depois != certa.antes);
    QVERIFY(certa.contados > 0);
    for (int k = 1; k <= certa.contados; ++k) {
        QString depoisDeVoltar;
        const Corrida c = correr(semente, tabelas, ato, k, &depoisDeVoltar);
        const QByteArray onde = QStringLiteral("read %1 of %2 (%3): %4\n%5")
                                    .arg(k).arg(certa.contados).arg(c.falhada, c.ok ? "done" : c.erro, c.depois)
                                    .toUtf8();
        QVERIFY2(!c.falhada.isEmpty(), onde.constData());
        if (c.ok) {
            QVERIFY2(c.depois == certa.depois, onde.constData());
            continue;
        }
        QVERIFY2(c.erro.startsWith(c.disco), onde.constData());
        QVERIFY2(c.depois == c.antes, onde.constData());
        QVERIFY2(depoisDeVoltar == certa.depois, qPrintable(QString::fromUtf8(onde) + "\nthen: " + depoisDeVoltar));
    }
}
} // namespace

class TesteHistoricoLeituras : public QObject
{
    Q_OBJECT
private slots:
    void init() { I18n::init(nullptr); }
    void pullComCadaLeituraFalhada();

private:
    QTemporaryDir m_pasta;
};

// A pulled row never lands on a local row waiting for its own push because
// that row could not be read: found by its uid or by its id.
void TesteHistoricoLeituras::pullComCadaLeituraFalhada()
{
    const QString semente = semear(m_pasta.path(), guardarCatalogo);
    QVERIFY(!semente.isEmpty());
    const QJsonObject catalogo{
        {"ok", true},
        {"familias", QJsonArray{QJsonObject{{"id", 40}, {"uid", "f2"}, {"nome", "Servidor"}, {"ativo", 1}},
                                QJsonObject{{"id", 1}, {"uid", "f1"}, {"nome", "Cafés novos"}, {"ativo", 1}}}},
        {"seccoes", QJsonArray{QJsonObject{{"id", 7}, {"uid", "s-outra"}, {"nome", "Bar"}, {"ordem", 0},
                                           {"ativo", 1}}}}};
    cadaLeituraFalhada(semente, TABELAS_DO_CATALOGO, [&](LigacaoTeste &ligacao, QString &erro) {
        RespostaGuiao resposta;
        resposta.corpo = QJsonDocument(catalogo).toJson(QJsonDocument::Compact);
        ligacao.servidor.substituir("GET", "/api/sync/pull.php?loja_id=3", resposta);
        return ligacao.cliente.receberCatalogo(erro);
    });
}

QTEST_MAIN(TesteHistoricoLeituras)
#include "tst_HistoricoLeituras.moc"
