#pragma once

// Libraries as other writers save them, made by the reference library.

namespace ambro::app::testing {

// A document chunk ("ambro" with queue {vid_donut: true} and settings {autoplay: false}, a list
// "pinned" [1] and a text "shelf" "some" at the root), then a change chunk pushing 2 onto the list and
// splicing " text" into the text: a newer version's edits this one cannot read.
inline constexpr const char* library_with_unreadable_changes =
    "856f4a83fad51ba800d4010102bbbb01a4a8d13d53249a3bc218aedea89b7e83025c21e1b0803786f7e103af66ff6cfd060102030213022306"
    "400256020c0104020b1106130a15392102230234034208560957058001027f007f017f0c7fdbaa90d9067f007f0700030900000302017f0204"
    "037e0405000703000002000502007f07020100027b05616d62726f0670696e6e6564057368656c660571756575650873657474696e677300"
    "057e097669645f646f6e7574086175746f706c61790c000c010505027d0002040200070105007f1404167e020101736f6d650c0000856f4a83"
    "47dfe360015e01a4a8d13d53249a3bc218aedea89b7e83025c21e1b0803786f7e103af66ff6cfd02bbbb020ddbaa90d90600000901020204"
    "110213063402420256045706700206007f02050306007f0602040301000606017f1405160220746578740600";

} // namespace ambro::app::testing
