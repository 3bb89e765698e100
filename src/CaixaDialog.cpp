#include "CaixaDialog.h"

#include "CaixaReciboDialog.h"
#include "CaixaValorDialog.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "EncaixeDialogo.h"
#include "I18n.h"
#include "PainelEscalavelView.h"
#include "Relogio.h"
#include "RotuloEncurtado.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const int POSTO = 1;
const int LARGURA_MINIMA = 420;
const char *const ESTILO_FECHAR_JANELA =
    "QPushButton{background:transparent;border:none;color:#9ca3af;font-size:13px;}";

void limparLayout(QLayout *layout)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        limparLayout(item->layout());
        delete item;
    }
}

// Widgets added to a panel that is already on screen appear only at the next
// pass of the event loop, and until then the layout leaves them out; show
// them now so the fit measures the new content.
void mostrarNovos(QWidget *painel)
{
    for (QWidget *w : painel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->show();
    }
}

QLabel *rotulo(const QString &texto, const QString &estilo)
{
    auto *r = new QLabel(texto);
    r->setStyleSheet(estilo);
    r->setAlignment(Qt::AlignCenter);
    return r;
}

QPushButton *botao(const QString &texto, int altura, const QString &estilo)
{
    auto *b = new QPushButton(texto);
    b->setMinimumHeight(altura);
    b->setStyleSheet(estilo);
    return b;
}

QString agoraRecibo()
{
    return Relogio::agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}
}

CaixaDialog::CaixaDialog(DatabaseManager *db, int operadorId, const QString &operadorNome, QWidget *parent)
    : QDialog(parent)
    , db(db)
    , operadorId(operadorId)
    , operadorNome(operadorNome)
{
    setWindowTitle(t(QStringLiteral("caixa.titulo")));
    setModal(true);
    EncaixeDialogo::manterAbaixoDoCabecalho(this);
    setMinimumWidth(LARGURA_MINIMA);
    layoutDialogo = new QVBoxLayout(this);
    layoutDialogo->setContentsMargins(0, 0, 0, 0);
    painel = new QWidget;
    conteudo = new QVBoxLayout(painel);
    conteudo->setContentsMargins(22, 22, 22, 22);
    conteudo->setSpacing(12);
    recarregar();
}

void CaixaDialog::recarregar()
{
    limparLayout(conteudo);
    const CaixaInfo info = db->caixaEstado(POSTO);
    if (info.aberta)
        mostrarAberta(info);
    else
        mostrarFechada();
    mostrarNovos(painel);
    reencaixarEscala();
}

// The panel keeps its natural size inside a scene; the view scales it down
// on small screens.
void CaixaDialog::reencaixarEscala()
{
    painel->adjustSize();
    if (!cena) {
        painel->setStyleSheet(QStringLiteral("background: transparent;"));
        cena = new QGraphicsScene(this);
        cena->setBackgroundBrush(QColor(QStringLiteral("#1f2937")));
        cena->addWidget(painel);
        auto *vista = new PainelEscalavelView(cena, nullptr, Qt::KeepAspectRatio);
        vista->setStyleSheet(QStringLiteral("background:#1f2937;border:none;"));
        layoutDialogo->addWidget(vista);
    }
    cena->setSceneRect(0, 0, painel->width(), painel->height());
    setFixedSize(painel->size());
    if (!cena->views().isEmpty())
        cena->views().first()->fitInView(cena->sceneRect(), Qt::KeepAspectRatio);
}

void CaixaDialog::mostrarFechada()
{
    conteudo->addWidget(rotulo(QStringLiteral("🔒"), QStringLiteral("font-size:46px;")));
    conteudo->addWidget(rotulo(t(QStringLiteral("caixa.fechada_titulo")),
                               QStringLiteral("font-size:20px;font-weight:bold;color:#e0e0e0;")));
    conteudo->addWidget(rotulo(t(QStringLiteral("caixa.fechada_sub")), QStringLiteral("font-size:13px;color:#9ca3af;")));
    QPushButton *abrir = botao(t(QStringLiteral("caixa.abrir_caixa")), 54,
                               QStringLiteral("QPushButton{background:#1e6b3a;border:none;border-radius:8px;color:white;"
                                              "font-weight:bold;font-size:16px;}QPushButton:pressed{background:#27ae60;}"));
    connect(abrir, &QPushButton::clicked, this, &CaixaDialog::acaoAbrir);
    conteudo->addWidget(abrir);
    QPushButton *fecharJanela = botao(t(QStringLiteral("caixa.fechar_janela")), 40, QString::fromLatin1(ESTILO_FECHAR_JANELA));
    connect(fecharJanela, &QPushButton::clicked, this, &CaixaDialog::accept);
    conteudo->addWidget(fecharJanela);
}

void CaixaDialog::mostrarAberta(const CaixaInfo &info)
{
    conteudo->addWidget(rotulo(t(QStringLiteral("caixa.saldo_titulo")),
                               QStringLiteral("font-size:11px;letter-spacing:1px;color:#9ca3af;")));
    conteudo->addWidget(rotulo(eur(info.saldo), QStringLiteral("font-size:40px;font-weight:bold;color:white;")));
    conteudo->addWidget(rotulo(t(QStringLiteral("caixa.aberta_badge")),
                               QStringLiteral("color:#2ecc71;font-size:12px;font-weight:bold;")));
    const QString operador = info.operador.isEmpty() ? QStringLiteral("—") : info.operador;
    // The operator's name is a stored text: the card asks for its whole text
    // up to the dialog's own width, and a longer name ends in "…".
    auto *cartao = new RotuloEncurtado(QString(), nullptr, RotuloEncurtado::Pedido::TextoInteiro);
    cartao->setStyleSheet(QStringLiteral("font-size:13px;color:#cbd5e1;background:#16213e;border:1px solid #0f3460;"
                                         "border-radius:8px;padding:12px;"));
    cartao->setMaximumWidth(LARGURA_MINIMA - conteudo->contentsMargins().left() - conteudo->contentsMargins().right());
    cartao->setIndent(0); // a framed label's own indent would push the end of the widest line out of it
    cartao->definirTexto(t(QStringLiteral("caixa.aberta_por"), {{QStringLiteral("operador"), operador},
                                                                {QStringLiteral("data"), info.dataAbertura},
                                                                {QStringLiteral("fundo"), eur(info.saldoInicial)}}));
    conteudo->addWidget(cartao);

    auto *linha = new QHBoxLayout;
    QPushButton *sangria = botao(t(QStringLiteral("caixa.sangria")), 48,
                                 QStringLiteral("QPushButton{background:#8e6b1f;border:none;border-radius:8px;"
                                                "color:white;font-weight:bold;}"));
    connect(sangria, &QPushButton::clicked, this, [this] {
        acaoMovimento(QStringLiteral("Sangria"), false, {"caixa.sangria_recusada", "caixa.sangria_incerta"});
    });
    QPushButton *saida = botao(t(QStringLiteral("caixa.saida")), 48,
                               QStringLiteral("QPushButton{background:#7a4a1f;border:none;border-radius:8px;"
                                              "color:white;font-weight:bold;}"));
    connect(saida, &QPushButton::clicked, this, [this] {
        acaoMovimento(QStringLiteral("Saída"), true, {"caixa.saida_recusada", "caixa.saida_incerta"});
    });
    linha->addWidget(sangria);
    linha->addWidget(saida);
    conteudo->addLayout(linha);

    QPushButton *fechar = botao(t(QStringLiteral("caixa.fechar_caixa")), 54,
                                QStringLiteral("QPushButton{background:#922b21;border:none;border-radius:8px;color:white;"
                                               "font-weight:bold;font-size:16px;}QPushButton:pressed{background:#e74c3c;}"));
    // The slip names the session and opener this view shows; the balance is read anew.
    connect(fechar, &QPushButton::clicked, this,
            [this, info] { acaoFechar(info.sessaoId, info.operador); });
    conteudo->addWidget(fechar);
    QPushButton *fecharJanela = botao(t(QStringLiteral("caixa.fechar_janela")), 40, QString::fromLatin1(ESTILO_FECHAR_JANELA));
    connect(fecharJanela, &QPushButton::clicked, this, &CaixaDialog::accept);
    conteudo->addWidget(fecharJanela);
}

void CaixaDialog::acaoAbrir()
{
    CaixaValorDialog pad(t(QStringLiteral("caixa.abrir_caixa_titulo")), t(QStringLiteral("caixa.abrir_caixa_sub")), false,
                         this, true);
    if (Dialogos::executar(pad) != QDialog::Accepted)
        return;
    QString erro;
    bool incerto = false;
    if (!db->caixaAbrir(operadorId, pad.valor(), erro, POSTO, &incerto)) {
        recusar(incerto ? "caixa.abertura_incerta" : "caixa.abertura_recusada", erro);
        return;
    }
    // The session stands; its slip is not printed without its number.
    int sessaoId = 0;
    if (!db->caixaSessaoAbertaId(POSTO, sessaoId, erro)) {
        Dialogos::avisar(this, t(QStringLiteral("caixa.titulo")),
                         t(QStringLiteral("caixa.recibo_abertura_erro"), {{QStringLiteral("erro"), erro}}));
        accept();
        return;
    }
    CaixaReciboDialog recibo(sessaoId, operadorNome, agoraRecibo(), pad.valor(), this);
    Dialogos::executar(recibo);
    accept();
}

void CaixaDialog::acaoMovimento(const QString &tipo, bool pedirMotivo, const Recusas &recusas)
{
    const QString subtitulo = t(QStringLiteral("caixa.retirar_gaveta"))
                              + (pedirMotivo ? t(QStringLiteral("caixa.retirar_gaveta_motivo")) : QStringLiteral("."));
    CaixaValorDialog pad(tipo, subtitulo, pedirMotivo, this, false);
    if (Dialogos::executar(pad) != QDialog::Accepted)
        return;
    QString erro;
    bool incerto = false;
    if (!db->caixaMovimento(operadorId, tipo, pad.valor(), pad.motivo(), erro, POSTO, &incerto)) {
        recusar(incerto ? recusas.incerta : recusas.recusada, erro);
        return;
    }
    // The movement stands; its slip is not printed without its session's number.
    int sessaoId = 0;
    if (!db->caixaSessaoAbertaId(POSTO, sessaoId, erro)) {
        Dialogos::avisar(this, t(QStringLiteral("caixa.titulo")),
                         t(QStringLiteral("caixa.recibo_movimento_erro"), {{QStringLiteral("erro"), erro}}));
        recarregar();
        return;
    }
    CaixaReciboDialog recibo(sessaoId, tipo, operadorNome, agoraRecibo(), pad.valor(), pad.motivo(), this);
    Dialogos::executar(recibo);
    recarregar();
}

void CaixaDialog::acaoFechar(int sessaoId, const QString &operadorAbertura)
{
    // The manager confirms the balance the closing will store: read now, and
    // only when it could all be read.
    const CaixaInfo info = db->caixaEstado(POSTO);
    if (!info.estadoLido || !info.saldoLido) {
        recusar("caixa.fecho_recusado", info.erro);
        return;
    }
    const double saldo = info.saldo;
    // Whether the shop asks for a count decides how the session is closed:
    // a setting that could not be read closes nothing.
    bool comContagem = false;
    QString erro;
    if (!db->configBool(QStringLiteral("caixa_contagem_fecho"), false, comContagem, erro)) {
        recusar("caixa.fecho_recusado", erro);
        return;
    }
    double contado = 0.0;
    if (comContagem) {
        if (!pedirContagem(saldo, contado))
            return;
    } else if (!perguntarSimNao(this, t(QStringLiteral("caixa.fechar_caixa_titulo")),
                                t(QStringLiteral("caixa.fechar_pergunta"), {{QStringLiteral("valor"), eur(saldo)}}), false)) {
        return;
    }
    double esperado = 0.0;
    double diferenca = 0.0;
    bool incerto = false;
    if (!db->caixaFechar(operadorId, contado, comContagem, esperado, diferenca, erro, POSTO, &incerto)) {
        recusar(incerto ? "caixa.fecho_incerto" : "caixa.fecho_recusado", erro);
        return;
    }
    if (comContagem)
        mostrarDiferenca(esperado, contado, diferenca);

    // The closing stands; a slip whose figures could not be read is not
    // offered with zeros.
    QString abertura;
    QString fecho;
    CaixaResumoFecho resumo;
    if ((!db->caixaDatasSessao(sessaoId, abertura, fecho, erro) && !erro.isEmpty())
        || !db->caixaResumoFecho(sessaoId, POSTO, resumo, erro)) {
        Dialogos::avisar(this, t(QStringLiteral("caixa.titulo")),
                         t(QStringLiteral("caixa.recibo_fecho_erro"), {{QStringLiteral("erro"), erro}}));
        accept();
        return;
    }
    CaixaReciboDialog recibo(sessaoId, operadorAbertura, abertura, operadorNome, fecho, resumo, esperado, comContagem,
                             contado, diferenca, this);
    Dialogos::executar(recibo);
    accept();
}

// A refused act's box says first which act was not done, then why: a
// cashier who has just taken cash from the drawer reads whether it was
// recorded before the disk's sentence. With no reason, the act alone. An
// act whose commit failed where the store could not be read after says it
// is not known, and where to look before doing it again.
void CaixaDialog::recusar(const char *recusa, const QString &erro)
{
    Dialogos::avisar(this, t(QStringLiteral("caixa.titulo")),
                     t(QString::fromLatin1(recusa), {{QStringLiteral("erro"), erro}}).trimmed());
}

// Where cash is expected, zero is the pad confirmed as it opened: it would
// close the session on a false shortfall, so the pad refuses it. Where none
// is, an empty drawer is the count, or such a session could never close.
bool CaixaDialog::pedirContagem(double esperado, double &contado)
{
    CaixaValorDialog pad(t(QStringLiteral("caixa.fecho_contagem_titulo")), t(QStringLiteral("caixa.fecho_contagem_sub")),
                         false, this, esperado <= 0.0);
    if (Dialogos::executar(pad) != QDialog::Accepted)
        return false;
    contado = pad.valor();
    return true;
}

void CaixaDialog::mostrarDiferenca(double esperado, double contado, double diferenca)
{
    QString texto = t(QStringLiteral("caixa.sem_diferenca"));
    if (diferenca > 0.0)
        texto = t(QStringLiteral("caixa.sobra"), {{QStringLiteral("valor"), eur(diferenca)}});
    else if (diferenca < 0.0)
        texto = t(QStringLiteral("caixa.quebra"), {{QStringLiteral("valor"), eur(-diferenca)}});
    Dialogos::informar(this, t(QStringLiteral("caixa.fechada_titulo")),
                       t(QStringLiteral("caixa.fechada_msg"), {{QStringLiteral("esperado"), eur(esperado)},
                                                               {QStringLiteral("contado"), eur(contado)},
                                                               {QStringLiteral("dif"), texto}}));
}
