// JXAlert: a modal message box (icon, text lines, a row of buttons) run
// through the installed driver's alertRun. The alert only builds two
// '|'-separated lists; the driver lays them out. Entries have no escape: a
// '|' inside a line or title splits it in two.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JX_API JXAlert : public Object {
    JX_CLASS(JXAlert, Object)
public:
    JXAlert() = default;

    // List lengths are counted in 16 bits.
    static constexpr uint32_t kMaxListBytes = 65534;

    // The lists, "" while empty; borrowed from the alert until the next add.
    const char* lines() const { return lines_ ? lines_ : ""; }
    const char* buttons() const { return buttons_ ? buttons_ : ""; }

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    // Appends s to the buttons, after a '|' when the list is not empty. An
    // addition that would make the list longer than kMaxListBytes is dropped.
    virtual void addButton(const char* s);
    virtual void addLine(const char* s);
    // The driver's 1-based answer, unchanged; 0 (no button) without a driver.
    virtual int32_t runModal();

    int32_t icon = 1;           // handed to the driver unchanged
    int32_t defaultButton = 1;  // 1-based

protected:
    void dealloc() override;

private:
    char* lines_ = nullptr;    // C heap, owned
    char* buttons_ = nullptr;  // C heap, owned
};
