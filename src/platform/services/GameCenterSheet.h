#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Button;
class Label;
class ScrollView;

/// A Game Center sheet: a board over a dimmed screen with a title, a Done button and a list
/// of rows (a name with a line of detail under it, and a value at the right), presented
/// modally from a view controller. Done calls `onFinish`; its owner dismisses the sheet
/// there (nothing dismisses it by itself). The application gives the sheets its own look.
class GameCenterSheet : public ViewController {
public:
    struct Row {
        std::string name;
        std::string value;
        /// A second, smaller line under the name; may be empty.
        std::string detail;
        bool operator==(const Row&) const = default;
    };

    /// How the sheets look: pictures by name (the board is drawn behind the list, the button
    /// picture behind Done; without them the board and the button are plain colour), the
    /// faces and colours of the texts, and the sizes that suit the screen. Sheets made after
    /// `setLook` take the new look.
    struct Look {
        std::string boardImage;
        std::string buttonImage;
        /// Width of the board's frame, kept clear of text, as a part of the board's shorter
        /// side.
        double frameInset = 0.06;
        Font titleFont = Font::boldSystem(20);
        Font nameFont = Font::boldSystem(16);
        Font detailFont = Font::system(13);
        Font valueFont = Font::system(16);
        Font buttonFont = Font::boldSystem(16);
        Color backdrop{0, 0, 0, 0.7};
        Color board{0.12, 0.16, 0.22, 1};
        Color titleColour = Color::white();
        Color textColour = Color::white();
        Color detailColour{0.8, 0.85, 0.9, 1};
        Color valueColour{0.75, 0.85, 1, 1};
        Color rowColour{1, 1, 1, 0.08};
        Color buttonColour{0.3, 0.45, 0.75, 1};
        Color buttonTitleColour = Color::white();
    };
    static void setLook(Look look);
    static const Look& look();

    std::function<void(GameCenterSheet&)> onFinish;

    const std::string& title() const { return heading; }
    const std::vector<Row>& rows() const { return list; }
    /// A line shown in place of the rows (loading, an error, nothing yet); empty when rows show.
    const std::string& message() const { return note; }
    Button* doneButton() const { return done.get(); }
    /// The board that holds the title, the rows and Done.
    View* board() const { return boardView.get(); }
    /// The list of rows (one view per row, in order).
    ScrollView* listView() const { return scroll.get(); }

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
    std::shared_ptr<View> boardView;
    std::shared_ptr<Button> done;
    std::shared_ptr<Label> messageLabel;
    std::shared_ptr<ScrollView> scroll;
};

} // namespace platform
