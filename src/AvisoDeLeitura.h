#pragma once

#include <QWidget>

class QPushButton;
class RotuloQuebrado;

// The box that stands in a screen's place while what it shows could not be
// read: the disk's words, and a button that reads it again. One look for
// every such notice.
class AvisoDeLeitura : public QWidget
{
public:
    // `nome` names the box for its style sheet and for tests; the label and
    // the button are named `nomeRotulo` and `nomeBotao`. The label takes
    // `esticar` of the box's spare height.
    AvisoDeLeitura(const QString &nome, const QString &nomeRotulo, const QString &nomeBotao, int esticar,
                   QWidget *pai = nullptr);

    RotuloQuebrado *rotulo() const { return m_rotulo; }
    QPushButton *botao() const { return m_botao; }

private:
    RotuloQuebrado *m_rotulo;
    QPushButton *m_botao;
};
