#include "Arranque.h"
#include "BdTeste.h"
#include "I18n.h"
#include "InstalacaoTeste.h"
#include "OperacoesFicheiroRegistadas.h"
#include "PastaImagens.h"
#include "PastaTeste.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {
QString escrever(const QString &caminho, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return caminho;
}

QStringList ficheirosDebaixoDe(const QString &pasta)
{
    QStringList r;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(pasta).relativeFilePath(it.next());
    r.sort();
    return r;
}

RespostaGuiao imagem(const QByteArray &bytes)
{
    RespostaGuiao r;
    r.corpo = bytes;
    r.tipo = "image/png";
    return r;
}
}

class TesteImagensSync : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void regraDoNome_data();
    void regraDoNome();
    void descarregarSoOQueFaltaEDentroDaPasta();
    void descarregarRecusadoQuandoBloqueado_data();
    void descarregarRecusadoQuandoBloqueado();
    void envioFalhadoGuardaLocal_data();
    void envioFalhadoGuardaLocal();
    void execucaoEnviaPendentesEMarcaALinha();
    void respostaSemFicheiroValido_data();
    void respostaSemFicheiroValido();
    void pastasNovasFluidas_data();
    void pastasNovasFluidas();
    void imagemGuardadaComEntradaFluida_data();
    void imagemGuardadaComEntradaFluida();

private:
    std::unique_ptr<InstalacaoTeste> instalacao;
};

void TesteImagensSync::initTestCase()
{
    PastaTeste::dadosProprios();
}

void TesteImagensSync::init()
{
    instalacao = std::make_unique<InstalacaoTeste>();
}

void TesteImagensSync::cleanup()
{
    instalacao.reset();
}

void TesteImagensSync::regraDoNome_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("dentro");

    QTest::newRow("simples") << "cafe.png" << true;
    QTest::newRow("subpasta") << "fotos/cafe.png" << true;
    QTest::newRow("dois pontos no nome") << "a..b.png" << true;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("sobe") << "../loja.sqlite" << false;
    QTest::newRow("sobe a meio") << "fotos/../../x.png" << false;
    QTest::newRow("absoluto") << "/etc/x" << false;
    QTest::newRow("componente vazio") << "fotos//x.png" << false;
    QTest::newRow("barra final") << "fotos/" << false;
    QTest::newRow("barra invertida") << "fotos\\x.png" << false;
    QTest::newRow("unidade") << "C:x.png" << false;
    QTest::newRow("controlo") << "x\n.png" << false;
}

// One rule for the tile loader, the scripted front end and every transfer.
void TesteImagensSync::regraDoNome()
{
    QFETCH(QString, nome);
    QFETCH(bool, dentro);
    BdTeste bd;
    QCOMPARE(nomeImagemDentroDaPasta(nome), dentro);
    QCOMPARE(caminhoImagem(nome).isEmpty(), !dentro);
    escrever(instalacao->raiz() + "/loja/loja.sqlite", "x");
    escrever(pastaImagens() + "/cafe.png", "x");
    escrever(pastaImagens() + "/a..b.png", "x");
    const QString qml = bd.db()->caminhoImagemQml(nome);
    if (!dentro)
        QVERIFY2(qml.isEmpty(), qPrintable(qml));
}

void TesteImagensSync::descarregarSoOQueFaltaEDentroDaPasta()
{
    BdTeste bd;
    ServidorCentralTeste servidor;
    const QByteArray verde = pngDeTeste(Qt::green);
    bd.exec("INSERT INTO familias (nome, img) VALUES ('F', 'fotos/nova.png'), ('G', '../x.png')");
    bd.exec("INSERT INTO artigos (designacao, img) VALUES ('A', 'fotos/nova.png'), ('B', '/etc/x'), ('C', 'ja.png'), "
            "('D', 'vazia.png'), ('E', 'cortada.png'), ('F', 'outra loja.png'), ('G', '')");
    escrever(pastaImagens() + "/ja.png", "local");
    servidor.responder("GET", "/images/fotos/nova.png", imagem(verde));
    servidor.responder("GET", "/images/ja.png", imagem(pngDeTeste(Qt::red)));
    servidor.responder("GET", "/images/vazia.png", imagem(QByteArray()));
    RespostaGuiao cortada = imagem(verde);
    cortada.cortada = true;
    servidor.responder("GET", "/images/cortada.png", cortada);
    servidor.responder("GET", "/images/outra%20loja.png", imagem(verde));
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor.url(), "k", 1);

    QString erro;
    int escritas = -1;
    QVERIFY(cliente.descarregarImagens(erro, &escritas));
    QCOMPARE(escritas, 2);
    QStringList pedidos = servidor.rotasPedidas();
    pedidos.sort();
    QCOMPARE(pedidos, (QStringList{"GET /images/cortada.png", "GET /images/fotos/nova.png",
                                   "GET /images/outra%20loja.png", "GET /images/vazia.png"}));
    QCOMPARE(ficheirosDebaixoDe(instalacao->raiz()),
             (QStringList{"loja/data/images/fotos/nova.png", "loja/data/images/ja.png",
                          "loja/data/images/outra loja.png"}));
    QFile nova(pastaImagens() + "/fotos/nova.png");
    QVERIFY(nova.open(QIODevice::ReadOnly));
    QCOMPARE(nova.readAll(), verde);
    QStringList falhas = erro.section(": ", 1).split(", ");
    falhas.sort();
    QCOMPARE(falhas, (QStringList{"../x.png", "/etc/x", "cortada.png", "vazia.png"}));
    QVERIFY(erro.startsWith(t("sync.erro_imagens_nao_descarregadas", {{"n", 4}, {"lista", ""}})));
}

void TesteImagensSync::descarregarRecusadoQuandoBloqueado_data()
{
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("erroEsperado");

    QTest::newRow("numeração") << "numeracao" << t("gestao.sync_bloqueado_erro_numeracao");
    QTest::newRow("backup") << "backup" << t("gestao.sync_bloqueado_erro");
    QTest::newRow("sem motivo") << "" << t("gestao.sync_bloqueado_erro");
}

void TesteImagensSync::descarregarRecusadoQuandoBloqueado()
{
    QFETCH(QString, motivo);
    QFETCH(QString, erroEsperado);
    BdTeste bd;
    ServidorCentralTeste servidor;
    bd.exec("INSERT INTO artigos (designacao, img) VALUES ('A', 'a.png')");
    bd.db()->configSet("sync_bloqueado", "1");
    if (!motivo.isEmpty())
        bd.db()->configSet("sync_bloqueado_motivo", motivo);
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor.url(), "k", 1);
    QString erro;
    QVERIFY(!cliente.descarregarImagens(erro));
    QCOMPARE(erro, erroEsperado);
    QVERIFY(servidor.pedidos().isEmpty());
}

void TesteImagensSync::envioFalhadoGuardaLocal_data()
{
    QTest::addColumn<QString>("ficheiro");
    QTest::addColumn<QString>("sufixo");

    QTest::newRow("sem sufixo") << "foto" << "jpg";
    QTest::newRow("sufixo em maiúsculas") << "Foto.PNG" << "PNG";
}

// The upload fails; the image waits locally under a "local_" name with the upload's reason.
void TesteImagensSync::envioFalhadoGuardaLocal()
{
    QFETCH(QString, ficheiro);
    QFETCH(QString, sufixo);
    BdTeste bd;
    ServidorCentralTeste servidor;
    servidor.responderJson("POST", "/api/sync/upload_imagem.php", {{"ok", false}, {"erro", "Sem espaço no servidor"}});
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor.url(), "k", 1);
    const QByteArray bytes = pngDeTeste(Qt::blue);
    const QString origem = escrever(instalacao->raiz() + "/escolhida/" + ficheiro, bytes);

    QString nome;
    bool enviada = true;
    QString erro;
    QVERIFY(cliente.enviarOuGuardarImagemArtigo(origem, nome, enviada, erro));
    QVERIFY(!enviada);
    QCOMPARE(erro, QStringLiteral("Sem espaço no servidor"));
    QVERIFY2(QRegularExpression("^local_[0-9a-f]{32}\\." + sufixo + "$").match(nome).hasMatch(), qPrintable(nome));
    QFile guardada(pastaImagens() + "/" + nome);
    QVERIFY(guardada.open(QIODevice::ReadOnly));
    QCOMPARE(guardada.readAll(), bytes);
}

// The next run uploads the kept image, renames the row and marks it to be sent.
void TesteImagensSync::execucaoEnviaPendentesEMarcaALinha()
{
    BdTeste bd;
    ServidorCentralTeste servidor;
    const QByteArray bytes = pngDeTeste(Qt::yellow);
    const QString pendente = "local_0123456789abcdef0123456789abcdef.png";
    escrever(pastaImagens() + "/" + pendente, bytes);
    bd.exec("INSERT INTO artigos (id, designacao, img, sync_pendente) VALUES (1, 'A', ?, 0), "
            "(2, 'B', 'LOCAL_sem_ficheiro.png', 0), (3, 'C', 'localx.png', 0)",
            {pendente});
    bd.exec("INSERT INTO familias (id, nome, img, sync_pendente) VALUES (1, 'F', 'local_../../fora.png', 0)");
    servidor.responderJson("POST", "/api/sync/upload_imagem.php", {{"ok", true}, {"ficheiro", "srv_1.png"}});
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor.url(), "k", 1);

    QString erro;
    QVERIFY(cliente.enviarImagensLocaisPendentes(erro));
    QCOMPARE(erro, t("sync.erro_imagens_locais_pendentes", {{"n", 1}, {"lista", "local_../../fora.png"}}));
    QCOMPARE(servidor.pedidos().size(), 1);
    const PedidoRecebido &p = servidor.pedidos().first();
    QCOMPARE(p.cabecalho("Authorization"), QByteArray("Bearer k"));
    const QList<ParteFormulario> partes = p.partes();
    QCOMPARE(partes.size(), 1);
    QCOMPARE(partes.first().disposicao, "form-data; name=\"imagem\"; filename=\"" + pendente.toUtf8() + "\"");
    QCOMPARE(partes.first().tipo, QByteArray("image/png"));
    QCOMPARE(partes.first().corpo, bytes);
    QCOMPARE(bd.valor("SELECT img || ':' || sync_pendente FROM artigos WHERE id = 1").toString(),
             QStringLiteral("srv_1.png:1"));
    QCOMPARE(bd.valor("SELECT img || ':' || sync_pendente FROM artigos WHERE id = 2").toString(),
             QStringLiteral("LOCAL_sem_ficheiro.png:0"));
    QVERIFY(QFile::exists(pastaImagens() + "/" + pendente));
    QVERIFY(QFile::exists(pastaImagens() + "/srv_1.png"));
}

void TesteImagensSync::respostaSemFicheiroValido_data()
{
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<QString>("ficheiroLocal");

    QTest::newRow("sem ficheiro") << QByteArray(R"({"ok":true})") << "a.png";
    QTest::newRow("ficheiro que sai da pasta") << QByteArray(R"({"ok":true,"ficheiro":"../loja.sqlite"})") << "a.png";
    QTest::newRow("nome com aspas escapado") << QByteArray(R"({"ok":true})") << "a\"b.png";
}

void TesteImagensSync::respostaSemFicheiroValido()
{
    QFETCH(QByteArray, resposta);
    QFETCH(QString, ficheiroLocal);
    BdTeste bd;
    ServidorCentralTeste servidor;
    RespostaGuiao r;
    r.corpo = resposta;
    servidor.responder("POST", "/api/sync/upload_imagem.php", r);
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor.url(), "k", 1);
    const QString origem = escrever(instalacao->raiz() + "/escolhida/" + ficheiroLocal, pngDeTeste(Qt::red));
    QString nome;
    QString erro;
    QVERIFY(!cliente.enviarImagemArtigo(origem, nome, erro));
    QCOMPARE(erro, t("sync.erro_servidor_sem_nome_ficheiro"));
    QVERIFY(nome.isEmpty());
    QCOMPARE(ficheirosDebaixoDe(instalacao->raiz() + "/loja"), QStringList());
    const QByteArray disposicao = servidor.pedidos().first().partes().first().disposicao;
    QCOMPARE(disposicao, "form-data; name=\"imagem\"; filename=\"" + QString(ficheiroLocal).replace("\"", "%22").toUtf8() + "\"");
}

void TesteImagensSync::pastasNovasFluidas_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("nomeImagem");  // as the server names it
    QTest::addColumn<QStringList>("fluxos"); // each folder flushed, with the folders it then held
    QTest::addColumn<QString>("falha");      // the folder whose flush fails, none when empty
    QTest::addColumn<bool>("feitaAMesma");   // the operation still says the image was sent
    QTest::addColumn<QStringList>("refeitos"); // the flushes of the next try

    // An image's own entry is flushed too, once it is named.
    const QStringList dados{"pasta:data images", "pasta:data/images "};
    const QStringList subpasta{"pasta:data images", "pasta:data/images sub", "pasta:data/images/sub "};
    QTest::newRow("guardada localmente") << "guardar" << "" << dados << "" << false << QStringList();
    QTest::newRow("guardada localmente, fluxo falha") << "guardar" << "" << dados << "data" << false << dados;
    QTest::newRow("descarregada") << "descarregar" << "sub/nova.png" << subpasta << "" << false << QStringList();
    // The images folder was made, and flushed, by the download's first step.
    QTest::newRow("descarregada, fluxo falha") << "descarregar" << "sub/nova.png" << subpasta << "data/images"
                                               << false << subpasta.mid(1);
    QTest::newRow("copiada depois do envio") << "enviar" << "sub/srv.png" << subpasta << "" << true
                                             << QStringList();
    // Both folders were made by the failed copy, so both go.
    QTest::newRow("copiada depois do envio, fluxo falha") << "enviar" << "sub/srv.png" << subpasta
                                                          << "data/images" << true << subpasta;
}

// Each folder made in the images folder is flushed into the one above it
// before an image goes in. When that flush fails the folder goes and nothing
// is written there: a locally kept image is a failed save, a downloaded one is
// listed as not downloaded, and the copy of an uploaded one is left to a
// later download; the next try makes the folder again.
void TesteImagensSync::pastasNovasFluidas()
{
    QFETCH(QString, operacao);
    QFETCH(QString, nomeImagem);
    QFETCH(QStringList, fluxos);
    QFETCH(QString, falha);
    QFETCH(bool, feitaAMesma);
    QFETCH(QStringList, refeitos);
    BdTeste bd;
    ServidorCentralTeste servidor;
    const QByteArray bytes = pngDeTeste(Qt::cyan);
    if (operacao == "guardar")
        servidor.responderJson("POST", "/api/sync/upload_imagem.php", {{"ok", false}, {"erro", "Indisponível"}});
    else
        servidor.responderJson("POST", "/api/sync/upload_imagem.php", {{"ok", true}, {"ficheiro", nomeImagem}});
    if (operacao == "descarregar") {
        servidor.responder("GET", "/images/" + nomeImagem.toUtf8(), imagem(bytes));
        bd.exec("INSERT INTO artigos (designacao, img) VALUES ('A', ?)", {nomeImagem});
    }
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor.url(), "k", 1);
    const QString origem = escrever(instalacao->raiz() + "/escolhida/foto.png", bytes);
    const QString dados = QFileInfo(pos_pastaDados()).absoluteFilePath();
    OperacoesFicheiroRegistadas operacoes;
    QStringList passos;
    operacoes.antesDeCada([&](const QString &tipo, const QString &pasta) {
        if (tipo == "pasta")
            passos << tipo + ":" + QDir(dados + "/..").relativeFilePath(pasta) + " "
                          + QDir(pasta).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(',');
    });
    if (!falha.isEmpty())
        operacoes.falharEm("pasta", "^" + QRegularExpression::escape(QDir::cleanPath(dados + "/../" + falha)) + "$");

    // True when the operation says the image was kept, written or sent; `nome` is its name.
    const auto executar = [&](QString &nome, QString &erro) {
        if (operacao == "descarregar") {
            int escritas = 0;
            nome = nomeImagem;
            return cliente.descarregarImagens(erro, &escritas) && escritas == 1;
        }
        bool enviada = false;
        return cliente.enviarOuGuardarImagemArtigo(origem, nome, enviada, erro) && enviada == (operacao == "enviar")
               && !nome.isEmpty();
    };
    QString nome, erro;
    const bool feita = executar(nome, erro);
    if (falha.isEmpty()) {
        QVERIFY2(feita, qPrintable(erro));
        QCOMPARE(passos, fluxos);
        QFile guardada(pastaImagens() + "/" + nome);
        QVERIFY(guardada.open(QIODevice::ReadOnly));
        QCOMPARE(guardada.readAll(), bytes);
        return;
    }
    QCOMPARE(feita, feitaAMesma);
    QVERIFY(!QFileInfo::exists(dados + "/../" + falha + "/" + (nomeImagem.isEmpty() ? "images" : "sub")));
    if (operacao == "guardar") {
        QCOMPARE(erro, t("sync.erro_guardar_imagem_local"));
        QVERIFY(nome.isEmpty());
    } else if (operacao == "descarregar") {
        QCOMPARE(erro, t("sync.erro_imagens_nao_descarregadas", {{"n", 1}, {"lista", nomeImagem}}));
    }
    QCOMPARE(ficheirosDebaixoDe(dados), QStringList());

    // The next try makes the folder again, flushed, and the image goes in.
    passos.clear();
    QVERIFY2(executar(nome, erro), qPrintable(erro));
    QCOMPARE(passos, refeitos);
    QVERIFY(QFileInfo::exists(pastaImagens() + "/" + nome));
}

void TesteImagensSync::imagemGuardadaComEntradaFluida_data()
{
    // "guardar" keeps the chosen file locally, "descarregar" fetches srv.png, "enviar" uploads the
    // chosen file, which the server names srv.png, and keeps a copy of it under that name.
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<bool>("pastaExiste");
    QTest::addColumn<QString>("falha"); // the flush that fails, of the image ("ficheiro", "descritor") or of its folder; none when empty
    QTest::addColumn<bool>("feitaAMesma");    // the operation still says it was done when that flush fails
    QTest::addColumn<QString>("erroDaFalha"); // what it then reports

    const QString naoGuardada = t("sync.erro_guardar_imagem_local");
    const QString naoDescarregada = t("sync.erro_imagens_nao_descarregadas", {{"n", 1}, {"lista", "srv.png"}});
    QTest::newRow("pasta de imagens nova") << "guardar" << false << "" << false << "";
    QTest::newRow("pasta de imagens que já existia") << "guardar" << true << "" << false << "";
    QTest::newRow("o fluxo da imagem falha") << "guardar" << true << "ficheiro" << false << naoGuardada;
    QTest::newRow("o fluxo da imagem no descritor que a escreveu falha") << "guardar" << true << "descritor" << false
                                                                         << naoGuardada;
    QTest::newRow("o fluxo da pasta de imagens falha") << "guardar" << true << "pasta" << false << naoGuardada;
    QTest::newRow("descarregada") << "descarregar" << false << "" << false << "";
    QTest::newRow("descarregada, o fluxo da imagem falha") << "descarregar" << true << "ficheiro" << false
                                                           << naoDescarregada;
    QTest::newRow("descarregada, o fluxo da pasta de imagens falha") << "descarregar" << true << "pasta" << false
                                                                     << naoDescarregada;
    // The upload stands; the copy it could not keep is left to the next download.
    QTest::newRow("copiada depois do envio") << "enviar" << true << "" << true << "";
    QTest::newRow("copiada depois do envio, o fluxo da imagem falha") << "enviar" << true << "ficheiro" << true << "";
    QTest::newRow("copiada depois do envio, o fluxo da pasta de imagens falha") << "enviar" << true << "pasta"
                                                                                << true << "";
}

// An image survives a power cut only once its data, and then the images
// folder that names it, are flushed; a save, download or post-upload copy
// ends with those flushes, before any row can name the image or a download
// can skip it. When either fails no file is left and the image is not
// reported kept or downloaded, so nothing comes to rely on an image that a
// cut may take away or leave empty; the next try, or download, writes it.
void TesteImagensSync::imagemGuardadaComEntradaFluida()
{
    QFETCH(QString, operacao);
    QFETCH(bool, pastaExiste);
    QFETCH(QString, falha);
    QFETCH(bool, feitaAMesma);
    QFETCH(QString, erroDaFalha);
    BdTeste bd;
    ServidorCentralTeste servidor;
    const QByteArray bytes = pngDeTeste(Qt::magenta);
    servidor.responderJson("POST", "/api/sync/upload_imagem.php", {{"ok", true}, {"ficheiro", "srv.png"}});
    servidor.responder("GET", "/images/srv.png", imagem(bytes));
    if (operacao != "guardar")
        bd.exec("INSERT INTO artigos (designacao, img) VALUES ('A', 'srv.png')");
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor.url(), "k", 1);
    const QString origem = escrever(instalacao->raiz() + "/escolhida/foto.png", bytes);
    const QString imagens = QDir::cleanPath(QFileInfo(pastaImagens()).absoluteFilePath());
    if (pastaExiste)
        QVERIFY(QDir().mkpath(imagens));
    OperacoesFicheiroRegistadas operacoes;
    QStringList naPasta; // the files the images folder held at each of its flushes
    operacoes.antesDeCada([&](const QString &tipo, const QString &registo) {
        if (tipo == "pasta" && registo == imagens)
            naPasta << QDir(imagens).entryList(QDir::Files).join(',');
    });
    // The images folder itself, or any file in it.
    if (!falha.isEmpty())
        operacoes.falharEm(falha, "^" + QRegularExpression::escape(imagens) + "(/|$)");

    // True when the operation says the image was kept, downloaded or sent; `nome` is its name.
    const auto executar = [&](const QString &qual, QString &nome, QString &erro) {
        if (qual == "guardar")
            return cliente.guardarImagemLocalPendente(origem, nome, erro);
        if (qual == "enviar")
            return cliente.enviarImagemArtigo(origem, nome, erro);
        int escritas = 0;
        nome = "srv.png";
        return cliente.descarregarImagens(erro, &escritas) && escritas == 1;
    };
    QString nome, erro;
    const bool feita = executar(operacao, nome, erro);
    if (falha.isEmpty()) {
        QVERIFY2(feita, qPrintable(erro));
        QCOMPARE(naPasta, QStringList{nome});
        QCOMPARE(operacoes.renomeacoes(), QStringList{imagens + "/" + nome + ".parcial>" + imagens + "/" + nome});
        QVERIFY2(operacoes.renomeacaoSemFluxo().isEmpty(), qPrintable(operacoes.registo().join('\n')));
        QCOMPARE(operacoes.registo().last(), "pasta:" + imagens);
        QFile ficheiro(imagens + "/" + nome);
        QVERIFY(ficheiro.open(QIODevice::ReadOnly));
        QCOMPARE(ficheiro.readAll(), bytes);
        return;
    }
    QCOMPARE(feita, feitaAMesma);
    QCOMPARE(erro, erroDaFalha);
    if (operacao == "guardar")
        QVERIFY(nome.isEmpty());
    else if (operacao == "enviar")
        QCOMPARE(nome, QStringLiteral("srv.png"));
    QCOMPARE(ficheirosDebaixoDe(imagens), QStringList());
    // It stopped at the flush that failed.
    const QStringList registo = operacoes.registo();
    QVERIFY2(!registo.isEmpty() && registo.last().startsWith(falha + ":" + imagens), qPrintable(registo.join('\n')));

    naPasta.clear();
    QVERIFY2(executar(operacao == "guardar" ? "guardar" : "descarregar", nome, erro), qPrintable(erro));
    QCOMPARE(naPasta, QStringList{nome});
    QFile ficheiro(imagens + "/" + nome);
    QVERIFY(ficheiro.open(QIODevice::ReadOnly));
    QCOMPARE(ficheiro.readAll(), bytes);
}

QTEST_MAIN(TesteImagensSync)
#include "tst_ImagensSync.moc"
