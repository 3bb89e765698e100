#include "FormularioLista.h"

#include "Dialogos.h"
#include "EncaixeDialogo.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "NumericKeypadDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const int MAX_TEXTO_CAMPO = 60;
const int ORDEM_MAXIMA = 999;

// The frame and title of the panel. Plain containers (the scrolled page, a
// row of several fields) let the panel show through. Boxes are the form's
// visible ones, a little larger, and dimmed when they cannot change.
const QString ESTILO_MOLDURA = QStringLiteral(
    "#molduraEditor { background: #111827; border: 1px solid #4b5563; }"
    "#tituloEditor { background: #1f2937; color: #f9fafb; font-size: 17px; font-weight: bold; padding: 14px 20px;"
    " border: none; border-bottom: 1px solid #374151; }"
    "QScrollArea, .QWidget { background: transparent; }"
    "QCheckBox { spacing: 8px; }"
    "QCheckBox::indicator { width: 20px; height: 20px; }"
    "QCheckBox::indicator:disabled { background: #111827; border-color: #4b5563; }"
    "QCheckBox::indicator:checked:disabled { background: #92400e; border-color: #92400e; }");

// Runs once, the first time the dialog shows.
class AoMostrar : public QObject
{
public:
    AoMostrar(QDialog *dialogo, std::function<void()> acao) : QObject(dialogo), m_acao(std::move(acao))
    {
        dialogo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Show && m_acao) {
            const std::function<void()> acao = std::move(m_acao);
            m_acao = nullptr;
            acao();
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    std::function<void()> m_acao;
};
} // namespace

FormularioLista::FormularioLista(QWidget *pai, const QString &titulo, const QString &nomeObjeto)
    : dialogo(pai)
{
    if (!nomeObjeto.isEmpty())
        dialogo.setObjectName(nomeObjeto);
    // Its own title and border: the same look with or without a window manager.
    dialogo.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialogo.setWindowTitle(titulo);
    dialogo.setMinimumWidth(420);
    dialogo.setStyleSheet(GestaoWidget::CSS_DIALOG_FORM + ESTILO_MOLDURA);
    EncaixeDialogo::manterAbaixoDoCabecalho(&dialogo);
    new AoMostrar(&dialogo, [this] { ajustarAoConteudo(); });
    auto *exterior = new QVBoxLayout(&dialogo);
    exterior->setContentsMargins(0, 0, 0, 0);
    auto *moldura = new QFrame;
    moldura->setObjectName(QStringLiteral("molduraEditor"));
    exterior->addWidget(moldura);

    auto *layout = new QVBoxLayout(moldura);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto *rotuloTitulo = new QLabel(titulo);
    rotuloTitulo->setObjectName(QStringLiteral("tituloEditor"));
    rotuloTitulo->setWordWrap(true);
    layout->addWidget(rotuloTitulo);
    area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("paginaEditor"));
    campos = new QFormLayout(conteudo);
    campos->setSpacing(12);
    campos->setContentsMargins(20, 20, 20, 16);
    area->setWidget(conteudo);
    layout->addWidget(area, 1);
    auto *botoes = new QDialogButtonBox;
    botoes->addButton(t(QStringLiteral("comum.guardar")), QDialogButtonBox::AcceptRole);
    botoes->addButton(t(QStringLiteral("comum.cancelar")), QDialogButtonBox::RejectRole);
    botoes->setStyleSheet(GestaoWidget::CSS_BTN);
    botoes->setContentsMargins(20, 8, 20, 16);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, [this] {
        if (!m_confirmar || m_confirmar())
            dialogo.accept();
    });
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);
}

QString FormularioLista::titulo(bool novo, const QString &chaveNovo, const QString &chaveEditar, const QString &nome)
{
    if (novo)
        return t(chaveNovo);
    const QString nomeLimpo = nome.trimmed();
    return nomeLimpo.isEmpty() ? t(chaveEditar) : QStringLiteral("%1: %2").arg(t(chaveEditar), nomeLimpo);
}

QLineEdit *FormularioLista::texto(const QString &chaveRotulo, const QString &valor, const QString &tituloTeclado)
{
    auto *campo = new QLineEdit(valor);
    campo->setCursorPosition(0); // the start of a long text shows
    AlfanumericoKeypadDialog::ligarAoCampo(campo, tituloTeclado, &dialogo, MAX_TEXTO_CAMPO);
    campos->addRow(t(chaveRotulo), campo);
    return campo;
}

QLineEdit *FormularioLista::nome(const QString &valor)
{
    const QString rotulo = QStringLiteral("gestao.campo_nome");
    QLineEdit *campo = texto(rotulo, valor, t(rotulo));
    campo->setObjectName(QStringLiteral("campoNome"));
    return campo;
}

QSpinBox *FormularioLista::numero(const QString &chaveRotulo, const QString &nomeObjeto, int minimo, int maximo,
                                  int valor)
{
    auto *campo = new QSpinBox;
    campo->setObjectName(nomeObjeto);
    campo->setRange(minimo, maximo);
    campo->setButtonSymbols(QAbstractSpinBox::NoButtons);
    campo->setValue(valor);
    campos->addRow(t(chaveRotulo), campo);
    return campo;
}

QSpinBox *FormularioLista::ordem(int valor)
{
    return numero(QStringLiteral("gestao.config_col_ordem"), QString(), 0, ORDEM_MAXIMA, valor);
}

QCheckBox *FormularioLista::caixa(const QString &chaveRotulo, const QString &chaveTexto, bool marcada)
{
    auto *campo = new QCheckBox(t(chaveTexto));
    campo->setChecked(marcada);
    campos->addRow(t(chaveRotulo), campo);
    return campo;
}

QCheckBox *FormularioLista::ativo(int id, bool marcada)
{
    if (id == 0)
        return nullptr;
    QCheckBox *campo = caixa(QStringLiteral("gestao.col_estado"), QStringLiteral("gestao.estado_ativo"), marcada);
    campo->setObjectName(QStringLiteral("campoAtivo"));
    return campo;
}

void FormularioLista::confirmarAntesDeGuardar(std::function<bool()> confirmar)
{
    m_confirmar = std::move(confirmar);
}

// Each label as tall as its field, its text level with the field's middle.
void FormularioLista::alinharRotulos()
{
    for (int linha = 0; linha < campos->rowCount(); ++linha) {
        const QLayoutItem *rotulo = campos->itemAt(linha, QFormLayout::LabelRole);
        const QLayoutItem *campo = campos->itemAt(linha, QFormLayout::FieldRole);
        auto *texto = rotulo ? qobject_cast<QLabel *>(rotulo->widget()) : nullptr;
        if (!texto || !campo)
            continue;
        texto->setMinimumHeight(campo->sizeHint().height());
        texto->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// Sizes the panel to its page when it shows: by then every field has its
// final size (a list fits its longest entry only once shown). The scroll
// area alone would open small; the panel stays within the screen, and under
// the main window's header it is brought down again to the area it may use
// (EncaixeDialogo, which sees the Show after this).
void FormularioLista::ajustarAoConteudo()
{
    alinharRotulos();
    campos->invalidate();
    const QSize pagina = conteudo->sizeHint();
    const int barra = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int largura = std::max(dialogo.minimumWidth(), pagina.width() + barra + 2);
    // Title, buttons and frame as the panel's layout lays them out.
    QLayout *painel = area->parentWidget()->layout();
    painel->invalidate();
    const int volta = painel->totalHeightForWidth(largura) - area->sizeHint().height();
    QSize tamanho(largura, volta + pagina.height());
    if (const QScreen *ecra = dialogo.screen())
        tamanho = tamanho.boundedTo(ecra->availableGeometry().size());
    dialogo.resize(tamanho);
}

bool FormularioLista::aceite()
{
    return Dialogos::executar(dialogo) == QDialog::Accepted;
}
