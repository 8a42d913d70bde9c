#include "passworddialog.h"

#include "settingswording.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {
// A word longer than this may break anywhere after it: a server's words without a space
// would otherwise set the box's width by themselves, beyond the screen's edge.
constexpr qsizetype LongestUnbroken = 30;

// text with a zero-width space before each character of a word past LongestUnbroken,
// where a line may then break.
QString breakableAnywhere(const QString& text)
{
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    qsizetype inWord = 0;
    for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
        const QStringView character = QStringView(text).sliced(from, to - from);
        inWord = character.front().isSpace() ? 0 : inWord + 1;
        if (inWord > LongestUnbroken)
            out += QChar(0x200B);
        out += character;
        from = to;
    }
    return out;
}
} // namespace

PasswordDialog::PasswordDialog(const QString& prompt, bool offerRemember, QWidget* parent)
    : QDialog(parent), m_password(new QLineEdit(this)),
      m_remember(new QCheckBox(
          QStringLiteral("Remember in %1").arg(SettingsWording::native().secretStore), this))
{
    auto* label = new QLabel(breakableAnywhere(prompt), this);
    label->setObjectName(QStringLiteral("promptLabel"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember->setObjectName(QStringLiteral("rememberBox"));
    m_remember->setChecked(offerRemember);
    m_remember->setVisible(offerRemember);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_password);
    layout->addWidget(m_remember);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QString PasswordDialog::password() const
{
    return m_password->text();
}

bool PasswordDialog::remember() const
{
    // Never ticked where it is not offered.
    return m_remember->isChecked();
}
