#pragma once
// The enumerations of the visual kit. QML names a value through its
// enumeration (KitEnums.AppButtonSize.small), like the settings enumerations:
// several enumerations share value names ("plain", "primary").

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vel {

namespace KitEnums {
Q_NAMESPACE
QML_ELEMENT
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

// The order is relied on: sizes index the size table.
enum class AppButtonStyle { primary, secondary, plain, destructive };
Q_ENUM_NS(AppButtonStyle)

enum class AppButtonSize { small, regular, large };
Q_ENUM_NS(AppButtonSize)

enum class AppIconButtonStyle { plain, glass, prominent };
Q_ENUM_NS(AppIconButtonStyle)

enum class StatePanelVariant { card, compact };
Q_ENUM_NS(StatePanelVariant)

enum class ShimmerShape { line, block, circle };
Q_ENUM_NS(ShimmerShape)

// Which layout the modal host gives a route.
enum class ModalKind { sheet, dialog, actionSheet, popupMenu };
Q_ENUM_NS(ModalKind)

// What an AsyncView shows for the state of its result.
enum class AsyncBranch { error, loading, empty, content };
Q_ENUM_NS(AsyncBranch)

// What the end of a drag does to a sheet.
enum class SheetDragOutcome { stayOpen, close, snapOpen };
Q_ENUM_NS(SheetDragOutcome)
} // namespace KitEnums

using KitEnums::AppButtonSize;
using KitEnums::AppButtonStyle;
using KitEnums::AppIconButtonStyle;
using KitEnums::AsyncBranch;
using KitEnums::ModalKind;
using KitEnums::SheetDragOutcome;
using KitEnums::ShimmerShape;
using KitEnums::StatePanelVariant;

} // namespace vel
