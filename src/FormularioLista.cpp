#include "FormularioLista.h"

#include "Dialogos.h"
#include "FolhasGestao.h"
#include "I18n.h"
#include "NumericKeypadDialog.h"
#include "RodaComFoco.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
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

// A line edit proposes room for 17 x's, which cuts a longer hint short
// with an ellipsis: a field with a hint asks for room for all of it.
void darLugarAsDicas(const QWidget *conteudo)
{
    for (QLineEdit *campo : conteudo->findChildren<QLineEdit *>()) {
        const QString dica = campo->placeholderText();
        if (dica.isEmpty())
            continue;
        const QFontMetrics medida = campo->fontMetrics();
        const int falta = medida.horizontalAdvance(dica) - medida.horizontalAdvance(QString(17, QLatin1Char('x')));
        campo->setMinimumWidth(campo->sizeHint().width() + std::max(0, falta));
    }
}
} // namespace

FormularioLista::FormularioLista(QWidget *pai, const QString &titulo, const QString &nomeObjeto)
    : dialogo(pai)
{
    if (!nomeObjeto.isEmpty())
        dialogo.setObjectName(nomeObjeto);
    dialogo.setWindowTitle(titulo);
    dialogo.setMinimumWidth(420);
    dialogo.setStyleSheet(FolhasGestao::CSS_DIALOG_FORM);
    new AoMostrar(&dialogo, [this] { ajustarAoConteudo(); });
    auto *layout = new QVBoxLayout(&dialogo);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    conteudo = new QWidget;
    campos = new QFormLayout(conteudo);
    campos->setSpacing(12);
    campos->setContentsMargins(20, 20, 20, 16);
    area->setWidget(conteudo);
    layout->addWidget(area, 1);
    botoes = new QDialogButtonBox;
    botoes->addButton(t(QStringLiteral("comum.guardar")), QDialogButtonBox::AcceptRole);
    botoes->addButton(t(QStringLiteral("comum.cancelar")), QDialogButtonBox::RejectRole);
    botoes->setStyleSheet(FolhasGestao::CSS_BTN);
    botoes->setContentsMargins(20, 8, 20, 16);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);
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

// A scroll area proposes a small size of its own, and a combo box knows its
// size only once shown: when the form shows, it takes the size of its
// fields, hints included, within the screen.
void FormularioLista::ajustarAoConteudo()
{
    darLugarAsDicas(conteudo);
    campos->invalidate();
    const QSize pagina = conteudo->sizeHint();
    const int barra = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize tamanho(std::max(dialogo.minimumWidth(), pagina.width() + barra),
                  pagina.height() + botoes->sizeHint().height());
    if (const QScreen *ecra = dialogo.screen())
        tamanho = tamanho.boundedTo(ecra->availableGeometry().size());
    dialogo.resize(tamanho);
}

QDialogButtonBox *FormularioLista::caixaDeBotoes() const
{
    return botoes;
}

bool FormularioLista::aceite()
{
    // The page scrolls on a short screen: a wheel turned over a selector on
    // the way down scrolls it and chooses nothing, unless it has the focus.
    RodaComFoco::protegerTodos(&dialogo);
    return Dialogos::executar(dialogo) == QDialog::Accepted;
}
