// The store link: the card that shows it, the import of a store
// configuration file and the first-link history check.
#include "GestaoWidget.h"

#include "AppFiscal.h"
#include "CursorEspera.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "FalhaSqlite.h"
#include "FicheirosDaLoja.h"
#include "FolhasGestao.h"
#include "I18n.h"
#include "IconesPeloNome.h"
#include "TextoQuebravel.h"
#include "WebSyncClient.h"

#include <QFileDialog>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
const QString SEM_VALOR = QStringLiteral("—");
const int CARATERES_API_KEY_VISIVEIS = 8;

QString tituloSync()
{
    return t(QStringLiteral("gestao.sync_titulo_msg"));
}

// The shop's profile as stored, each field trimmed, empty ones left out;
// false, with the disk's text, when a field could not be read.
bool perfilDaLoja(const DatabaseManager &db, QVariantMap &perfil, QString &erro)
{
    for (const QString &chave : DatabaseManager::camposEmpresaOpcionais()) {
        QString valor;
        if (!db.configStr(chave, QString(), valor, erro))
            return false;
        valor = valor.trimmed();
        if (!valor.isEmpty())
            perfil.insert(QString(chave).remove(QRegularExpression(QStringLiteral("^loja_"))), valor);
    }
    return true;
}
} // namespace

QWidget *GestaoWidget::construirConfigLoja()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);
    layout->setAlignment(Qt::AlignTop);

    auto *cartao = new QWidget;
    cartao->setAttribute(Qt::WA_StyledBackground);
    cartao->setStyleSheet(QStringLiteral("background: #1f2937; border: 1px solid #374151; border-radius: 10px;"));
    cartao->setMaximumWidth(620);
    auto *c = new QVBoxLayout(cartao);
    c->setContentsMargins(20, 18, 20, 18);
    c->setSpacing(14);

    c->addWidget(criarLabelI18n(QStringLiteral("gestao.config_loja_titulo"),
                                QStringLiteral("color: #9ca3af; font-size: 12px; font-weight: bold; letter-spacing: "
                                               ".5px; background: transparent; border: none;")));
    auto *linha = new QFrame;
    linha->setFixedHeight(1);
    linha->setStyleSheet(QStringLiteral("background: #374151; border: none;"));
    c->addWidget(linha);
    QLabel *info = criarLabelI18n(QStringLiteral("gestao.config_loja_info"),
                                  QStringLiteral("color: #6b7280; font-size: 12px; background: transparent; border: none;"));
    info->setWordWrap(true);
    c->addWidget(info);

    lblLojaServidor =
        criarLinhaValor(c, QStringLiteral("gestao.config_loja_servidor"), QStringLiteral("lblLojaServidor"), 13);
    lblLojaApiKey =
        criarLinhaValor(c, QStringLiteral("gestao.config_loja_api_key"), QStringLiteral("lblLojaApiKey"), 13);
    lblLojaId = criarLinhaValor(c, QStringLiteral("gestao.config_loja_id"), QStringLiteral("lblLojaId"), 13);
    lblLojaNome = criarLinhaValor(c, QStringLiteral("gestao.config_loja_nome"), QStringLiteral("lblLojaNome"), 13);

    c->addSpacing(4);
    btnImportarConfig = new QPushButton(t(QStringLiteral("gestao.sync_importar_config")));
    btnImportarConfig->setObjectName(QStringLiteral("btnImportarConfig"));
    btnImportarConfig->setStyleSheet(FolhasGestao::CSS_BTN_ACCENT);
    marcarBotaoI18n(btnImportarConfig, QStringLiteral("gestao.sync_importar_config"));
    c->addWidget(btnImportarConfig);
    connect(btnImportarConfig, &QPushButton::clicked, this, &GestaoWidget::importarConfigClicado);

    layout->addWidget(cartao);
    layout->addStretch();
    return pagina;
}

// The key is the link's credential: only its first characters are shown. An
// address or a name without blanks breaks at the card's edge.
void GestaoWidget::carregarConfigLoja()
{
    if (!lblLojaServidor || !db)
        return;
    const QString naoConfigurado = t(QStringLiteral("gestao.sync_nao_configurado"));
    const QString url = db->configStr(QStringLiteral("sync_servidor_url"), QString());
    const QString chave = db->configStr(QStringLiteral("sync_api_key"), QString());
    const QString lojaId = db->configStr(QStringLiteral("sync_loja_id"), QStringLiteral("0"));
    const QString nome = db->configStr(QStringLiteral("loja_nome"), QString());
    lblLojaServidor->setText(url.isEmpty() ? naoConfigurado : TextoQuebravel::comQuebras(url));
    lblLojaApiKey->setText(chave.isEmpty() ? naoConfigurado
                                           : chave.left(CARATERES_API_KEY_VISIVEIS) + QStringLiteral("…"));
    lblLojaId->setText(lojaId.isEmpty() || lojaId == QLatin1String("0") ? naoConfigurado : lojaId);
    lblLojaNome->setText(nome.isEmpty() ? SEM_VALOR : TextoQuebravel::comQuebras(nome));
}

void GestaoWidget::importarConfigClicado()
{
    if (!db)
        return;
    // Also covers the first run that ends the import: a periodic run in
    // between would push this terminal's data before the questions settle.
    QScopedValueRollback<bool> emRevisao(ligacaoEmRevisao, true);
    const QString titulo = tituloSync();
    QFileDialog escolha(this, t(QStringLiteral("gestao.sync_importar_titulo_dialogo")), QString(),
                        QStringLiteral("JSON (*.json)"));
    IconesPeloNome::preparar(escolha);
    escolha.setFileMode(QFileDialog::ExistingFile);
    escolha.setAcceptMode(QFileDialog::AcceptOpen);
    if (Dialogos::executar(escolha) != QDialog::Accepted)
        return;
    const QString caminho = escolha.selectedFiles().value(0);
    if (caminho.isEmpty())
        return;
    if (FicheirosDaLoja::eDaLoja(caminho, db->caminhoFicheiroDb())) {
        Dialogos::avisar(this, titulo, t(QStringLiteral("erro.ficheiro_da_loja"), {{QStringLiteral("caminho"), caminho}}));
        return;
    }

    ConfigLojaFicheiro config;
    switch (DatabaseManager::lerConfigLoja(caminho, config)) {
    case DatabaseManager::LeituraConfigLoja::ErroLer:
        Dialogos::avisar(this, titulo, t(QStringLiteral("gestao.sync_importar_erro_ler")));
        return;
    case DatabaseManager::LeituraConfigLoja::ErroJson:
        Dialogos::avisar(this, titulo, t(QStringLiteral("gestao.sync_importar_erro_json")));
        return;
    case DatabaseManager::LeituraConfigLoja::ErroCampos:
        Dialogos::avisar(this, titulo, t(QStringLiteral("gestao.sync_importar_erro_campos")));
        return;
    case DatabaseManager::LeituraConfigLoja::Lida:
        break;
    }

    // The stored link decides whether this is a change of store, which asks,
    // backs up and wipes first: a link that could not be read is no link.
    QString lojaGuardada;
    QString erro;
    if (!db->configStr(QStringLiteral("sync_loja_id"), QStringLiteral("0"), lojaGuardada, erro)) {
        recusarImportacao(erro);
        return;
    }
    const bool trocaDeLoja =
        !lojaGuardada.isEmpty() && lojaGuardada != QLatin1String("0") && lojaGuardada != config.lojaIdTexto();
    bool manterDadosLocais = false;
    QString backupDaTroca; // set when the change wipes this terminal
    if (trocaDeLoja && !resolverTrocaDeLoja(config, manterDadosLocais, backupDaTroca)) {
        voltarALigacaoGuardada();
        return;
    }
    bool gravada = false;
    {
        CursorEspera espera;
        gravada = db->gravarConfigLoja(config, manterDadosLocais, erro, !backupDaTroca.isEmpty());
    }
    if (!gravada) {
        voltarALigacaoGuardada();
        Dialogos::avisar(this, titulo, t(QStringLiteral("erro.config_loja_gravar"), {{QStringLiteral("erro"), erro}}));
        return;
    }
    if (!backupDaTroca.isEmpty())
        Dialogos::informar(this, titulo,
                           t(QStringLiteral("gestao.sync_trocar_loja_ok"), {{QStringLiteral("backup"), backupDaTroca}}));
    // What the import stored, read back; a read that fails leaves memory and
    // the header as they were, and the general settings say so.
    QString erroLida;
    lerDadosDaLoja(erroLida);
    QString erroLigacao;
    if (syncClient && !syncClient->carregarConfigDaBd(erroLigacao)) {
        // The store holds the new link and the client the old one: it sends
        // nowhere until the link is read again, at the next start.
        syncClient->configurar(QString(), QString(), 0);
        carregarSincronismo();
        carregarConfigLoja();
        Dialogos::erroCritico(this, titulo,
                              t(QStringLiteral("gestao.sync_importar_ligacao_nao_lida"),
                                {{QStringLiteral("erro"), erroLigacao}}));
        return;
    }
    if (syncClient)
        enviarParaLojaVazia();
    carregarSincronismo();
    carregarConfigLoja();
    Dialogos::informar(this, titulo,
                       t(QStringLiteral("gestao.sync_importar_ok"), {{QStringLiteral("loja"), config.lojaNome},
                                                                     {QStringLiteral("id"), config.lojaIdTexto()},
                                                                     {QStringLiteral("url"), config.servidorUrl}}));
    if (verificarELimparMovimentosDeTeste())
        executarSincronizacaoAgora();
}

bool GestaoWidget::resolverTrocaDeLoja(const ConfigLojaFicheiro &config, bool &manterDadosLocais,
                                       QString &backupDaTroca)
{
    const QString titulo = tituloSync();
    QString lojaGuardada;
    QString nomeAnterior;
    QString erroLido;
    if (!db->configStr(QStringLiteral("sync_loja_id"), QStringLiteral("0"), lojaGuardada, erroLido)
        || !db->configStr(QStringLiteral("loja_nome"), QString(), nomeAnterior, erroLido)) {
        recusarImportacao(erroLido);
        return false;
    }
    // The new store is asked through a client of its own: the live one keeps
    // the store whose data this database holds until the link is written.
    bool vazia = false;
    if (syncClient) {
        WebSyncClient sonda(nullptr);
        sonda.configurar(config.servidorUrl, config.apiKey, config.lojaId);
        QString nomeServidor;
        QString erro;
        if (!sonda.lojaVaziaNoServidor(vazia, nomeServidor, erro))
            vazia = false;
    }
    const QVariantMap nomes{{QStringLiteral("anterior"), nomeAnterior.isEmpty() ? lojaGuardada : nomeAnterior},
                            {QStringLiteral("nova"), config.lojaNome.isEmpty() ? config.lojaIdTexto() : config.lojaNome}};
    if (vazia) {
        QString pendentes;
        if (db->manterDadosLocaisPermitido(pendentes)) {
            if (!perguntarSimNao(this, titulo, t(QStringLiteral("gestao.sync_trocar_loja_vazia_pergunta"), nomes), false))
                return false;
            manterDadosLocais = true;
            Dialogos::informar(this, titulo, t(QStringLiteral("gestao.sync_trocar_loja_vazia_ok")));
            return true;
        }
        // Unsent documents of the old store cannot follow the terminal; what
        // remains is the change with a backup and a wipe.
        Dialogos::avisar(this, titulo, pendentes);
    }
    if (!perguntarSimNao(this, titulo, t(QStringLiteral("gestao.sync_trocar_loja_pergunta"), nomes), false))
        return false;
    return fazerBackupDaTroca(backupDaTroca);
}

// The import stops before anything is written: the box says so, then the disk.
// The live client kept the store whose data the database holds: a link that
// could not be read again leaves it so.
void GestaoWidget::voltarALigacaoGuardada()
{
    QString erro;
    if (syncClient)
        syncClient->carregarConfigDaBd(erro);
}

void GestaoWidget::recusarImportacao(const QString &erro)
{
    Dialogos::avisar(this, tituloSync(), t(QStringLiteral("gestao.sync_importar_recusada"), {{QStringLiteral("erro"), erro}}));
}

// The wipe itself goes with the new link, in one write.
bool GestaoWidget::fazerBackupDaTroca(QString &caminho)
{
    QString erro;
    if (db->fazerBackupAntesDeTrocarLoja(caminho, erro))
        return true;
    Dialogos::erroCritico(this, tituloSync(),
                          t(QStringLiteral("gestao.sync_trocar_loja_erro_backup"), {{QStringLiteral("erro"), erro}}));
    return false;
}

// Neither push is essential to the link: a server that did not take them is
// not reported. What the disk could not read is neither sent as this
// terminal's nor left untold.
void GestaoWidget::enviarParaLojaVazia()
{
    bool vazia = false;
    QString nome;
    QString erro;
    QString falhaNoDisco;
    if (syncClient->lojaVaziaNoServidor(vazia, nome, erro) && vazia) {
        QVariantMap perfil;
        bool aplicado = false;
        if (!perfilDaLoja(*db, perfil, erro))
            falhaNoDisco = erro;
        else if (!perfil.isEmpty())
            syncClient->enviarPerfilLoja(perfil, aplicado, erro);
    }
    int zonas = 0;
    int mesas = 0;
    if (!syncClient->enviarZonasMesasSeVazio(zonas, mesas, erro) && falhaNoDisco.isEmpty()
        && FalhaSqlite::falhaDoDisco(erro))
        falhaNoDisco = erro;
    if (!falhaNoDisco.isEmpty())
        Dialogos::avisar(this, tituloSync(), falhaNoDisco);
}

bool GestaoWidget::verificarELimparMovimentosDeTeste()
{
    if (!syncClient || !db)
        return true;
    // A check that could not be read is no check still to make: the question
    // would offer to wipe this terminal for a store's history.
    bool verificado = false;
    QString erro;
    if (!db->configBool(QStringLiteral("sync_historico_verificado"), false, verificado, erro)) {
        Dialogos::avisar(this, tituloSync(), erro);
        return false;
    }
    if (verificado)
        return true;
    QScopedValueRollback<bool> emRevisao(ligacaoEmRevisao, true);
    bool vazia = false;
    QString nomeLoja;
    if (!syncClient->lojaVaziaNoServidor(vazia, nomeLoja, erro))
        return true; // asked again next time
    if (vazia) {
        db->configSet(QStringLiteral("sync_historico_verificado"), QStringLiteral("1"));
        return true;
    }
    if (!perguntarSimNao(this, tituloSync(),
                         t(QStringLiteral("gestao.sync_restaurar_pergunta"), {{QStringLiteral("loja"), nomeLoja}}), true))
        return true;
    substituirPorHistoricoDaLoja();
    return true;
}

// The history comes first, so an unreachable server wipes nothing; the wipe
// and the restore are then one transaction, which a failure undoes whole, so
// the data stay those of the backup just made.
void GestaoWidget::substituirPorHistoricoDaLoja()
{
    QJsonObject historico;
    QString erro;
    int docs = 0;
    int consultas = 0;
    bool ok = false;
    {
        CursorEspera espera;
        QString caminho;
        ok = syncClient->obterHistorico(historico, erro, &docs, &consultas)
             && db->fazerBackupAntesDeTrocarLoja(caminho, erro) && db->substituirPorHistorico(historico, erro);
    }
    if (!ok) {
        Dialogos::avisar(this, tituloSync(), t(QStringLiteral("gestao.sync_restaurar_erro"), {{QStringLiteral("erro"), erro}}));
        return;
    }
    carregarSincronismo();
    if (!db->configSet(QStringLiteral("sync_historico_verificado"), QStringLiteral("1")))
        qWarning() << "Sync: falhou gravar sync_historico_verificado:" << db->ultimoErro();
    Dialogos::informar(this, tituloSync(),
                       t(QStringLiteral("gestao.sync_restaurar_ok"),
                         {{QStringLiteral("docs"), docs}, {QStringLiteral("consultas"), consultas}}));
}
