#pragma once

#include "settings/axisreversal.h"

#include <QObject>

class QCheckBox;
class QLineEdit;

// Keeps the two reversal boxes on the device name in the field: they show what is remembered for
// that name (Preferences::shared()), and the user's click remembers the choice for it. Without a
// name they are off and disabled: there is nothing to remember a choice for.
class ReversalBoxes final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReversalBoxes)

public:
    ReversalBoxes(QLineEdit *device, QCheckBox *north_south, QCheckBox *west_east,
                  QObject *parent = nullptr);

    // What the boxes show.
    AxisReversal reversal() const;

signals:
    // The boxes show another reversal: another device's, or the user's click.
    void changed(AxisReversal reversal);
    // The user chose: Preferences::shared() holds the choice for the device, to be saved.
    void chosen();

private:
    QString _device() const;
    void _show_device();
    void _choose();

    QLineEdit *m_device;
    QCheckBox *m_north_south;
    QCheckBox *m_west_east;
};
