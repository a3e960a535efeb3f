#pragma once

#include <QString>

namespace velora {

// The names of the interface's line drawings, in their fixed order.
enum class PosIcon {
    search,
    plus,
    close,
    grid,
    list,
    camera,
    sort,
    chevR,
    chevL,
    chevD,
    user,
    cart,
    sell,
    buy,
    users,
    box,
    menu,
    cash,
    clock,
    barcode,
    warn,
    alert,
    calendar,
    trash,
    minus,
    check,
    settings,
    edit,
    wallet,
    flow,
    arrowUp,
    arrowDown,
    building,
    broken,
    receipt,
    phone,
    star,
    print,
    download,
    tag,
    percent,
    truck,
    lock,
    eye,
    eyeOff,
    pin,
    refresh,
    copy,
    drop,
    voucher,
    bell,
    gift,
    kit,
    flashlight,
};

inline constexpr int kPosIconCount = static_cast<int>(PosIcon::flashlight) + 1;

// The value's name ("search", "chevR", ...).
QString posIconName(PosIcon icon);
// "PosIcon." followed by the name.
QString toString(PosIcon icon);

}  // namespace velora
