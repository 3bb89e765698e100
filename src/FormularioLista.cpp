#include "FormularioLista.h"

#include "Dialogos.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "NumericKeypadDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const int MAX_TEXTO_CAMPO = 60;
const int ORDEM_MAXIMA = 999;
} // namespace

FormularioLista::FormularioLista(QWidget *pai, const QString &titulo, const QString &nomeObjeto)
    : dialogo(pai)
{
    if (!nomeObjeto.isEmpty())
        dialogo.setObjectName(nomeObjeto);
    dialogo.setWindowTitle(titulo);
    dialogo.setMinimumWidth(420);
    dialogo.setStyleSheet(GestaoWidget::CSS_DIALOG_FORM);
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
    auto *botoes = new QDialogButtonBox;
    botoes->addButton(t(QStringLiteral("comum.guardar")), QDialogButtonBox::AcceptRole);
    botoes->addButton(t(QStringLiteral("comum.cancelar")), QDialogButtonBox::RejectRole);
    botoes->setStyleSheet(GestaoWidget::CSS_BTN);
    botoes->setContentsMargins(20, 8, 20, 16);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);
}

QLineEdit *FormularioLista::texto(const QString &chaveRotulo, const QString &valor, const QString &tituloTeclado)
{
    auto *campo = new QLineEdit(valor);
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

bool FormularioLista::aceite()
{
    dialogo.ensurePolished(); // the form's style sheet makes its fields taller
    campos->invalidate();
    const QSize tamanho = conteudo->sizeHint();
    const int barra = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    area->setMinimumHeight(std::min(tamanho.height() + barra, 560));
    dialogo.setMinimumWidth(std::max(420, tamanho.width() + barra));
    return Dialogos::executar(dialogo) == QDialog::Accepted;
}
