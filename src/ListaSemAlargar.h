#pragma once

#include <QComboBox>

// A drop-down list of stored names (printers, zones, families, sections) in
// an editor's form. A plain list asks for the width of its longest entry, so
// one long name (a physical keyboard or the central store brings any length)
// widens the form past the screen and cuts every field on its right. This
// one asks for a few characters and takes the width its form gives it; the
// chosen entry ends in "…" when it does not fit, and the open list still
// shows each entry whole.
class ListaSemAlargar : public QComboBox
{
public:
    explicit ListaSemAlargar(QWidget *pai = nullptr);

protected:
    void paintEvent(QPaintEvent *evento) override;
};
