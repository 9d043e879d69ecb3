#pragma once

#include "platform/ui/TableView.h"

/// The table of every page: it knows whether a finger is on it, which holds back the pull
/// tab's banner rotation while the player touches the page.
class OvGenericTableView : public platform::TableView {
public:
    OvGenericTableView(const platform::Rect& frame, Style style) : TableView(frame, style) {}

    bool isTouching() const { return _isTouching; }

    void touchesBegan(const platform::TouchSet& touches) override {
        _isTouching = true;
        TableView::touchesBegan(touches);
    }
    void touchesEnded(const platform::TouchSet& touches) override {
        _isTouching = false;
        TableView::touchesEnded(touches);
    }
    void touchesCancelled(const platform::TouchSet& touches) override {
        _isTouching = false;
        TableView::touchesCancelled(touches);
    }

    const char* className() const override { return "OvGenericTableView"; }

private:
    bool _isTouching = false;
};
