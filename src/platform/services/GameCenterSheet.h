#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Button;
class Label;
class ScrollView;

/// A Game Center sheet: a plain full-screen page with a title, a Done button and a list of
/// rows (a name and a value), presented modally from a view controller. Done calls
/// `onFinish`; its owner dismisses the sheet there (nothing dismisses it by itself).
class GameCenterSheet : public ViewController {
public:
    struct Row {
        std::string name;
        std::string value;
        bool operator==(const Row&) const = default;
    };

    std::function<void(GameCenterSheet&)> onFinish;

    const std::string& title() const { return heading; }
    const std::vector<Row>& rows() const { return list; }
    /// A line shown in place of the rows (loading, an error, nothing yet); empty when rows show.
    const std::string& message() const { return note; }
    Button* doneButton() const { return done.get(); }

    void loadView() override;

protected:
    explicit GameCenterSheet(std::string title);
    void setRows(std::vector<Row> rows);
    void setMessage(std::string message);

private:
    void layoutRows();

    std::string heading;
    std::vector<Row> list;
    std::string note;
    std::shared_ptr<Button> done;
    std::shared_ptr<Label> messageLabel;
    std::shared_ptr<ScrollView> scroll;
};

} // namespace platform
