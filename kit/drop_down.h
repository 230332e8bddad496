#pragma once
// A drop-down drawn as the kit's inputs are: the current entry on the card fill in a rounded outline with an open
// mark at its end (no box of the toolkit's own around the mark), and a list that opens as one solid card-coloured
// panel without the platform's frame.
#include "kit/style.h"

#include <QComboBox>

namespace kit {

class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent = nullptr);
    void setLabelFont(double px, int weight);
    void setRadius(int radius);
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void restyle();
    QFont font_;
    int radius_ = metrics::inputRadius;
};

}  // namespace kit
