/*
 * Builds a modal sheet of fixed width that names the patient in a wrapping title, adds a secondary
 * subtitle, and sets two large card buttons side by side. Each card is a QPushButton holding its
 * own layout of a tinted symbol, a title and a secondary explanation. A click on the import card
 * emits importChosen and a click on the manual card emits manualChosen; what follows a choice is
 * left to whoever listens.
 */
#include "OnboardingImportChoiceView.h"

#include "widgets/FormKit.h"
#include "widgets/SymbolIcons.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Plain text, so a title shows exactly as given; transparent for mouse events, so a press on the
// text falls through to the card's button and still counts as a click.
QLabel *cardLabel(const QString &text, const QFont &font, QWidget *card)
{
    auto *label = new QLabel(text, card);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A large clickable card: symbol, title and a short explanation.
QPushButton *choiceCard(const QString &symbol, const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *card = new QPushButton(parent);
    card->setAccessibleName(title);
    card->setAccessibleDescription(subtitle);
    // A card that takes the focus must not become the button that Return presses.
    card->setAutoDefault(false);
    // Two cards of 210 with 16 between them take 436 pixels, which fits the 440 left by the
    // sheet's 520 width less its two margins of 40.
    card->setFixedSize(210, 150);
    card->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *icon = new QLabel(card);
    // Drawn at the parent's device pixel ratio, so the 28-pixel symbol stays sharp on a
    // high-density screen.
    icon->setPixmap(SymbolIcons::tinted(symbol, 28, Theme::linkColor(), parent->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignHCenter);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stretches above and below keep the symbol and texts centred vertically in the card.
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(cardLabel(title, Theme::headlineFont(), card));
    QLabel *explanation = cardLabel(subtitle, Theme::captionFont(), card);
    FormKit::setSecondary(explanation);
    layout->addWidget(explanation);
    layout->addStretch();
    return card;
}

} // namespace

OnboardingImportChoiceView::OnboardingImportChoiceView(const QString &patientName, QWidget *parent) : Sheet(parent)
{
    setObjectName(QStringLiteral("onboardingImportChoiceView"));
    setWindowModality(Qt::WindowModal);
    // Only the height may grow; the width stays set to hold both cards on one row.
    setFixedWidth(520);
    setMinimumHeight(320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(24);
    // A long name wraps the title, and the sheet grows to show it.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // The patient's name goes into the window title and the accessible name as well as the visible
    // title.
    const QString titleText = tr("Add %1’s health information").arg(patientName);
    setWindowTitle(titleText);
    setAccessibleName(titleText);
    auto *title = new QLabel(titleText, this);
    title->setObjectName(QStringLiteral("choiceTitle"));
    // Plain text, so a name holding markup characters is shown as typed.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::title2Font());
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    auto *subtitle = new QLabel(tr("You can always add more later."), this);
    subtitle->setObjectName(QStringLiteral("choiceSubtitle"));
    subtitle->setFont(Theme::subheadlineFont());
    subtitle->setAlignment(Qt::AlignHCenter);
    FormKit::setSecondary(subtitle);
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(title);
    header->addWidget(subtitle);
    layout->addLayout(header);

    QPushButton *import = choiceCard(QStringLiteral("tray.and.arrow.down.fill"), tr("Import Documents"),
                                     tr("Upload PDFs or photos and we’ll extract entries automatically."), this);
    import->setObjectName(QStringLiteral("importChoiceCard"));
    QPushButton *manual = choiceCard(QStringLiteral("square.and.pencil"), tr("Enter Manually"),
                                     tr("Start with a blank timeline and add entries yourself."), this);
    manual->setObjectName(QStringLiteral("manualChoiceCard"));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    cards->addWidget(import, 0, Qt::AlignVCenter);
    cards->addWidget(manual, 0, Qt::AlignVCenter);
    layout->addLayout(cards);

    // Both cards are connected straight to the signals, and nothing closes the sheet here.
    connect(import, &QPushButton::clicked, this, &OnboardingImportChoiceView::importChosen);
    connect(manual, &QPushButton::clicked, this, &OnboardingImportChoiceView::manualChosen);
}
