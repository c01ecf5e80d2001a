#include "app/reversalboxes.h"

#include "settings/preferences.h"

#include <QCheckBox>
#include <QLineEdit>

ReversalBoxes::ReversalBoxes(QLineEdit *device, QCheckBox *north_south, QCheckBox *west_east,
                             QObject *parent)
    : QObject(parent), m_device(device), m_north_south(north_south), m_west_east(west_east)
{
    // Every change of the name, typed or completed: the boxes never show another device's choice.
    connect(m_device, &QLineEdit::textChanged, this, &ReversalBoxes::_show_device);
    // Only the user's clicks: showing a device's choice is no choice.
    for (QCheckBox *box : {m_north_south, m_west_east})
        connect(box, &QCheckBox::clicked, this, &ReversalBoxes::_choose);
    _show_device();
}

AxisReversal ReversalBoxes::reversal() const
{
    return AxisReversal{m_north_south->isChecked(), m_west_east->isChecked()};
}

// The name as the start of control takes it.
QString ReversalBoxes::_device() const
{
    return m_device->text().trimmed();
}

void ReversalBoxes::_show_device()
{
    const QString device = _device();
    const AxisReversal remembered = Preferences::shared().reversal(device);
    m_north_south->setEnabled(!device.isEmpty());
    m_west_east->setEnabled(!device.isEmpty());
    // setChecked() emits no clicked(): nothing is chosen here.
    m_north_south->setChecked(remembered.north_south);
    m_west_east->setChecked(remembered.west_east);
    emit changed(remembered);
}

void ReversalBoxes::_choose()
{
    const QString device = _device();
    if (device.isEmpty())
        return;
    Preferences::shared().set_reversal(device, reversal());
    emit changed(reversal());
    emit chosen();
}
