#include "platform/services/GameCenterSheet.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace platform {

namespace {
constexpr double kBarHeight = 52;
constexpr double kRowHeight = 40;
} // namespace

GameCenterSheet::GameCenterSheet(std::string title) : heading(std::move(title)) {
}

void GameCenterSheet::loadView() {
    Size size = Screen::main().landscapeSize();
    auto root = View::make(Rect::make(0, 0, size.width, size.height));
    root->setBackgroundColor({0.12, 0.16, 0.22, 1});

    auto bar = View::make(Rect::make(0, 0, size.width, kBarHeight));
    bar->setBackgroundColor({0.2, 0.26, 0.36, 1});
    auto titleLabel = Label::make(Rect::make(90, 8, size.width - 180, 36), heading);
    titleLabel->font = Font::boldSystem(20);
    titleLabel->textColor = Color::white();
    titleLabel->textAlignment = TextAlignment::Center;
    bar->addSubview(titleLabel);
    done = Button::make(Rect::make(size.width - 86, 9, 76, 34));
    done->setTitle("Done");
    done->setTitleColor(Color::white());
    done->setBackgroundColor({0.3, 0.45, 0.75, 1});
    std::weak_ptr<ViewController> weak = weak_from_this();
    done->addTarget(ControlEvent::TouchUpInside, [weak](Button&) {
        auto self = std::static_pointer_cast<GameCenterSheet>(weak.lock());
        if (self && self->onFinish)
            self->onFinish(*self);
    });
    bar->addSubview(done);
    root->addSubview(bar);

    scroll = ScrollView::make(Rect::make(0, kBarHeight, size.width, size.height - kBarHeight));
    root->addSubview(scroll);
    messageLabel =
        Label::make(Rect::make(20, kBarHeight + 20, size.width - 40, 30), std::string(note));
    messageLabel->textColor = {0.8, 0.85, 0.9, 1};
    messageLabel->textAlignment = TextAlignment::Center;
    root->addSubview(messageLabel);
    setView(root);
    layoutRows();
}

void GameCenterSheet::setRows(std::vector<Row> rows) {
    list = std::move(rows);
    note.clear();
    layoutRows();
}

void GameCenterSheet::setMessage(std::string message) {
    list.clear();
    note = std::move(message);
    layoutRows();
}

void GameCenterSheet::layoutRows() {
    if (!scroll)
        return;
    messageLabel->text = note;
    messageLabel->setHidden(note.empty());
    for (auto& old : std::vector<std::shared_ptr<View>>(scroll->subviews()))
        old->removeFromSuperview();
    double width = scroll->bounds().width();
    for (std::size_t i = 0; i < list.size(); ++i) {
        double y = kRowHeight * static_cast<double>(i);
        auto name = Label::make(Rect::make(20, y + 6, width * 0.65 - 20, 28), list[i].name);
        name->textColor = Color::white();
        scroll->addSubview(name);
        auto value =
            Label::make(Rect::make(width * 0.65, y + 6, width * 0.35 - 20, 28), list[i].value);
        value->textColor = {0.75, 0.85, 1, 1};
        value->textAlignment = TextAlignment::Right;
        scroll->addSubview(value);
    }
    scroll->setContentSize({width, kRowHeight * static_cast<double>(list.size())});
}

} // namespace platform
