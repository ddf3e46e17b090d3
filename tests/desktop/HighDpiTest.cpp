// The main window at the scale factor of QT_SCALE_FACTOR: laid out in logical pixels exactly as at
// 1.0 (the run at 1.0 writes the layout the others compare with), and every text fits its control.
#include <QAbstractButton>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextStream>
#include <algorithm>
#include <iterator>

#include "DialogFixture.h"

namespace quernet::test {
namespace {

// The selected unit's fields: their texts come from the units, their widths from the template;
// they are compared with the run at 1.0, not held to their width.
constexpr int VALUE_FIELDS[] = {IDC_SEL_ID,      IDC_SEL_DHCP, IDC_SEL_IP, IDC_SEL_NETMASK,
                                IDC_SEL_GATEWAY, IDC_SEL_NAME, IDC_SEL_IDX};

double ScaleFactor() {
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1.0;
}

QString LayoutPath(double factor) {
    return QStringLiteral(QUERNET_LAYOUT_DIR "/layout-%1.txt").arg(factor);
}

class HighDpiTest : public DialogFixture {
  protected:
    // The window as a user sees it at its fullest: units listed, one selected.
    void FillTheWindow() {
        Answer("id=0A1B2C ip=10.0.0.10 gw=10.0.0.254 ip2=10.0.1.10 name=Lab bench");
        Answer("id=3C4D5E dhcp=1 ip=10.0.0.57 gw=10.0.0.254 name=Office (DHCP)");
        Answer("id=00A0B0 ip=192.168.7.20 gw=192.168.7.1 name=Workshop");
        Click(IDC_FIND);
        ASSERT_EQ(List().GetCount(), 4);
        SelectLine(0);
    }

    bool IsValueField(const QWidget* widget) const {
        return std::any_of(std::begin(VALUE_FIELDS), std::end(VALUE_FIELDS),
                           [&](int id) { return Widget(id) == widget; });
    }

    // Every child widget's place and size in logical pixels, the window's, and how wide the
    // shown unit's texts are drawn.
    QString Layout() const {
        QString layout;
        QTextStream out(&layout);
        out << "window " << Window().width() << 'x' << Window().height() << '\n';
        for (const QWidget* child : Window().findChildren<QWidget*>()) {
            const QRect r = child->geometry();
            out << child->metaObject()->className() << ' ' << r.x() << ',' << r.y() << ' '
                << r.width() << 'x' << r.height() << '\n';
        }
        for (const int id : VALUE_FIELDS) {
            const auto* value = qobject_cast<const QLabel*>(Widget(id));
            out << "value " << value->text() << ' '
                << QFontMetricsF(value->font()).horizontalAdvance(value->text()) << '\n';
        }
        return layout;
    }
};

TEST_F(HighDpiTest, RunsAtTheFactorItWasGiven) {
    EXPECT_DOUBLE_EQ(Window().devicePixelRatioF(), ScaleFactor());
}

TEST_F(HighDpiTest, KeepsTheLayoutOfFactorOneInLogicalPixels) {
    ASSERT_NO_FATAL_FAILURE(FillTheWindow());
    const QString layout = Layout();
    if (ScaleFactor() == 1.0) {
        QFile file(LayoutPath(1.0));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(layout.toUtf8());
        return;
    }
    QFile file(LayoutPath(1.0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "the run at 1.0 writes " << LayoutPath(1.0).toStdString();
    EXPECT_EQ(layout.toStdString(), QString::fromUtf8(file.readAll()).toStdString());
    SaveScreenshot("main-window-found-units-selected");
}

TEST_F(HighDpiTest, EveryTextFitsItsControl) {
    ASSERT_NO_FATAL_FAILURE(FillTheWindow());
    int checked = 0;
    for (QWidget* child : Window().findChildren<QWidget*>()) {
        if (child->isHidden() || IsValueField(child)) {
            continue;
        }
        const QFontMetrics metrics(child->font());
        QString text;
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
            text = label->text();
            room = label->contentsRect().width();
            // One line each: a wrapped label would hide its last words below its bottom.
            EXPECT_GE(label->contentsRect().height(), metrics.height()) << text.toStdString();
        } else if (auto* button = qobject_cast<QAbstractButton*>(child);
                   button && !button->text().trimmed().isEmpty()) {
            text = button->text();
            room = button->width() - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
        } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            text = group->title();
            room =
                group->style()
                    ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group)
                    .width();
        } else {
            continue;
        }
        EXPECT_LE(metrics.horizontalAdvance(text), room) << '"' << text.toStdString() << '"';
        ++checked;
    }
    EXPECT_GT(checked, 25);  // the labels, buttons and groups
}

}  // namespace
}  // namespace quernet::test
