import QtQuick
import Velnoria
import Velnoria.Core

// The play and quick-download buttons in a dark pill over a card's artwork,
// at its bottom end corner. The pill sits 6 px inside the artwork on every
// form factor; only the invisible hit areas grow with the tap target.
Item {
    id: group

    property bool playEnabled: false
    property bool quickDownloadEnabled: false
    property string title: ""
    property real artworkHeight: 0

    signal playRequested()
    signal quickDownloadRequested()

    readonly property var actionList: (playEnabled ? ["play"] : []).concat(quickDownloadEnabled ? ["download"] : [])
    readonly property var geometry: FocusKit.actionGroup(actionList.length, artworkHeight, Theme.minTapTarget)

    visible: actionList.length > 0
    y: geometry.top
    anchors.rightMargin: geometry.endInset
    width: geometry.width
    height: geometry.height

    Rectangle {
        objectName: "actionPill"
        anchors.centerIn: parent
        width: group.geometry.pillWidth
        height: group.geometry.pillHeight
        radius: FocusKit.metrics.actionPillRadius
        color: FocusKit.metrics.actionPillFill

        Rectangle {
            objectName: "actionDivider"
            visible: group.geometry.divider
            anchors.centerIn: parent
            width: 1
            height: FocusKit.metrics.actionDividerHeight
            color: Qt.rgba(1, 1, 1, FocusKit.metrics.actionDividerAlpha)
        }
    }

    // Built only for a card that has actions.
    Loader {
        anchors.fill: parent
        active: group.actionList.length > 0
        sourceComponent: Row {
            Repeater {
                model: group.actionList
                Item {
                    id: slot
                    required property string modelData
                    required property int index
                    readonly property string label: modelData === "play" ? L10n.texts.kitFocusCardPlay(group.title)
                                                                          : L10n.texts.kitFocusCardQuickDownload(group.title)
                    objectName: modelData === "play" ? "playAction" : "downloadAction"
                    width: group.geometry.slots[index]
                    height: group.height
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: label
                    Accessible.onPressAction: slot.run()

                    function run() {
                        if (modelData === "play") group.playRequested()
                        else group.quickDownloadRequested()
                    }

                    Keys.onPressed: (event) => {
                        if (DpadKeys.isActivation(event.key, event.modifiers)) {
                            event.accepted = true
                            if (!event.isAutoRepeat) slot.run()
                        }
                    }

                    KitIcon {
                        anchors.centerIn: parent
                        name: slot.modelData === "play" ? "playFilled" : "arrowDownCircle"
                        size: FocusKit.metrics.actionIconSize
                        color: "white"
                        opacity: hit.pressed ? Theme.pressedOpacity : 1
                    }
                    // Built the first time the keyboard reaches the button,
                    // then kept; beneath the glyph, as the frame's own z asks.
                    readonly property bool highlight: slot.activeFocus && InputModality.isKeyDriven
                    property bool frameWanted: false
                    onHighlightChanged: if (highlight) frameWanted = true
                    Loader {
                        anchors.fill: parent
                        z: -1
                        active: slot.frameWanted
                        sourceComponent: FocusFrameOverlay { radius: width / 2 }
                        onLoaded: item.shown = Qt.binding(() => slot.highlight)
                    }
                    Loader {
                        anchors.fill: parent
                        active: hit.containsMouse && InputModality.pointerMoved
                        source: "CardActionTip.qml"
                        onLoaded: item.text = Qt.binding(() => slot.label)
                    }
                    MouseArea {
                        id: hit
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: slot.run()
                    }
                }
            }
        }
    }
}
