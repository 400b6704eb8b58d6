import QtQuick
import Velnoria.Core
import Velnoria

// The update offer, the download in progress or the failed attempt: both
// versions, the release note in the reader's script, the actions and two
// links to the web site. It renders what GateViewModel says and calls back.
FocusScope {
    id: screen

    required property GateViewModel model
    readonly property var u: model.update
    readonly property var t: model.texts
    readonly property bool wide: width >= 900
    readonly property bool hasNote: (u.note || "") !== ""
    readonly property bool persianUi: model.languageCode === "fa"
    // Line heights here are multiples of the font size.
    readonly property real lineHeight: persianUi ? 1.7 : 1.45
    readonly property string uiFont: persianUi ? "Vazirmatn" : Qt.application.font.family

    property real entrance: Theme.reducedMotion ? 1 : 0
    NumberAnimation on entrance {
        running: !Theme.reducedMotion
        from: 0; to: 1; duration: 220
        easing.type: Easing.OutCubic
    }

    Rectangle {
        anchors.fill: parent
        color: "#10111B"
        Rectangle {
            // A faint accent glow near the top.
            anchors.horizontalCenter: parent.horizontalCenter
            y: -height / 2
            width: Math.min(parent.width, 900)
            height: 360
            radius: height / 2
            color: "#9184D9"
            opacity: 0.08
        }
    }

    Item {
        id: frame
        anchors.fill: parent
        opacity: screen.entrance
        transform: Translate { y: (1 - screen.entrance) * 0.03 * frame.height }

        Flickable {
            id: page
            objectName: "update-scroll"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: screen.wide ? parent.bottom : pinned.top
            contentWidth: width
            contentHeight: body.height + 64
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Grid {
                id: body
                y: 32
                x: (page.width - width) / 2
                width: Math.min(screen.wide ? 1040 : 560, page.width - 48)
                columns: screen.wide && screen.hasNote ? 2 : 1
                columnSpacing: 32
                rowSpacing: 24
                readonly property real columnWidth: columns === 2 ? (width - columnSpacing) / 2 : width

                Column {
                    width: body.columnWidth
                    spacing: 24

                    // Hero
                    Column {
                        width: parent.width
                        spacing: 10
                        GlassTile {
                            width: 64; height: 64
                            VelMark { anchors.centerIn: parent; size: 40 }
                        }
                        Text {
                            width: parent.width
                            text: screen.u.kicker || ""
                            textFormat: Text.PlainText
                            color: "#9184D9"
                            font.family: screen.uiFont
                            lineHeightMode: Text.FixedHeight
                            lineHeight: screen.lineHeight * font.pixelSize
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "update-title"
                            width: parent.width
                            text: screen.u.title || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#E9E9ED"
                            font.family: screen.uiFont
                            lineHeightMode: Text.FixedHeight
                            lineHeight: screen.lineHeight * font.pixelSize
                            font.pixelSize: 30
                            font.bold: true
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            width: parent.width
                            text: screen.u.subtitle || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#B2B6CA"
                            font.family: screen.uiFont
                            font.pixelSize: 15
                            lineHeightMode: Text.FixedHeight
                            lineHeight: screen.lineHeight * font.pixelSize
                        }
                    }

                    // Versions
                    GlassTile {
                        width: parent.width
                        height: versions.height + 32
                        Column {
                            id: versions
                            x: 16; y: 16
                            width: parent.width - 32
                            spacing: 10
                            Flow {
                                width: parent.width
                                spacing: 10
                                Accessible.role: Accessible.StaticText
                                Accessible.name: screen.u.versionLabel || ""
                                VersionPill { label: screen.t.installedLabel; version: screen.u.installed || "" }
                                Canvas {
                                    id: arrow
                                    visible: screen.u.hasOffer === true
                                    width: 22; height: 30
                                    readonly property bool pointsLeft: screen.model.rightToLeft
                                    onPointsLeftChanged: requestPaint()
                                    onPaint: {
                                        const ctx = getContext("2d")
                                        ctx.reset()
                                        ctx.strokeStyle = "#B2B6CA"
                                        ctx.lineWidth = 2
                                        ctx.lineCap = "round"
                                        const y = height / 2, a = 3, b = width - 3
                                        const tip = pointsLeft ? a : b, tail = pointsLeft ? b : a
                                        const back = pointsLeft ? tip + 6 : tip - 6
                                        ctx.beginPath()
                                        ctx.moveTo(tail, y); ctx.lineTo(tip, y)
                                        ctx.moveTo(back, y - 5); ctx.lineTo(tip, y); ctx.lineTo(back, y + 5)
                                        ctx.stroke()
                                    }
                                }
                                VersionPill {
                                    visible: screen.u.hasOffer === true
                                    label: screen.t.newLabel
                                    version: screen.u.latest || ""
                                    highlighted: true
                                }
                            }
                            Text {
                                width: parent.width
                                text: screen.t.opensDownloadPage
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: "#B2B6CA"
                                font.family: screen.uiFont
                                lineHeightMode: Text.FixedHeight
                                lineHeight: screen.lineHeight * font.pixelSize
                                font.pixelSize: 13
                            }
                        }
                    }

                    Loader {
                        width: parent.width
                        height: active && item ? item.implicitHeight : 0
                        active: screen.wide
                        visible: active
                        focus: screen.wide
                        sourceComponent: actionsComponent
                    }

                    Loader {
                        width: parent.width
                        active: screen.wide
                        visible: active
                        sourceComponent: linksComponent
                    }
                }

                Column {
                    width: body.columnWidth
                    visible: screen.hasNote || !screen.wide
                    spacing: 24
                    // The note: its own script decides font and direction.
                    GlassTile {
                        id: notes
                        objectName: "update-notes"
                        visible: screen.hasNote
                        width: parent.width
                        height: noteColumn.height + 40
                        activeFocusOnTab: screen.hasNote
                        border.color: activeFocus ? "#9184D9" : "#1AFFFFFF"
                        onActiveFocusChanged: {
                            if (!activeFocus) return
                            const top = notes.mapToItem(page.contentItem, 0, 0).y
                            if (top < page.contentY) page.contentY = top
                        }
                        Keys.onPressed: (event) => {
                            const top = notes.mapToItem(page.contentItem, 0, 0).y
                            const bottom = top + notes.height
                            const end = Math.max(0, page.contentHeight - page.height)
                            if (event.key === Qt.Key_Down && bottom > page.contentY + page.height + 1 && page.contentY < end) {
                                page.contentY = Math.min(end, page.contentY + 120)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Up && top < page.contentY - 1 && page.contentY > 0) {
                                page.contentY = Math.max(0, page.contentY - 120)
                                event.accepted = true
                            }
                        }
                        Column {
                            id: noteColumn
                            x: 20; y: 20
                            width: parent.width - 40
                            spacing: 12
                            Text {
                                width: parent.width
                                text: screen.t.whatsNew
                                textFormat: Text.PlainText
                                color: "#E9E9ED"
                                font.family: screen.uiFont
                                lineHeightMode: Text.FixedHeight
                                lineHeight: screen.lineHeight * font.pixelSize
                                font.pixelSize: 17
                                font.bold: true
                                Accessible.role: Accessible.Heading
                                Accessible.name: text
                            }
                            Item {
                                id: noteBody
                                width: parent.width
                                height: noteContent.height
                                readonly property bool persian: screen.u.notePersian === true
                                LayoutMirroring.enabled: persian
                                LayoutMirroring.childrenInherit: true
                                Column {
                                    id: noteContent
                                    width: parent.width
                                    spacing: 8
                                    Repeater {
                                        model: screen.u.noteBullets || []
                                        Row {
                                            required property string modelData
                                            width: noteContent.width
                                            spacing: 10
                                            Rectangle {
                                                width: 6; height: 6; radius: 3
                                                y: noteText.font.pixelSize * 0.7
                                                color: "#9184D9"
                                            }
                                            Text {
                                                id: noteText
                                                width: parent.width - 16
                                                text: modelData
                                                textFormat: Text.PlainText
                                                wrapMode: Text.Wrap
                                                horizontalAlignment: Text.AlignLeft
                                                color: "#E9E9ED"
                                                font.family: noteBody.persian ? "Vazirmatn" : Qt.application.font.family
                                                font.pixelSize: 15
                                                lineHeightMode: Text.FixedHeight
                                                lineHeight: (noteBody.persian ? 1.8 : 1.5) * font.pixelSize
                                            }
                                        }
                                    }
                                    Text {
                                        objectName: "update-note-paragraph"
                                        visible: (screen.u.noteBullets || []).length === 0
                                        width: parent.width
                                        text: screen.u.note || ""
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        horizontalAlignment: Text.AlignLeft
                                        color: "#E9E9ED"
                                        font.family: noteBody.persian ? "Vazirmatn" : Qt.application.font.family
                                        font.pixelSize: 15
                                        lineHeightMode: Text.FixedHeight
                                        lineHeight: (noteBody.persian ? 1.8 : 1.5) * font.pixelSize
                                    }
                                }
                            }
                        }
                    }
                    Loader {
                        width: parent.width
                        active: !screen.wide
                        visible: active
                        sourceComponent: linksComponent
                    }
                }
            }
        }

        // Narrow: the actions stay in place under the scrolling part.
        Loader {
            id: pinned
            anchors.bottom: parent.bottom
            anchors.bottomMargin: screen.wide ? 0 : 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(560, parent.width - 48)
            height: active && item ? item.implicitHeight : 0
            active: !screen.wide
            focus: !screen.wide
            sourceComponent: actionsComponent
        }
    }

    Component {
        id: actionsComponent
        FocusScope {
            focus: true
            implicitHeight: actions.height
            Column {
                id: actions
                width: parent.width
                spacing: 12

                GlassTile {
                    objectName: "update-error"
                    visible: !screen.model.updating && (screen.u.error || "") !== ""
                    width: parent.width
                    height: errorColumn.height + 28
                    border.color: "#66F4A9A8"
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: screen.t.errorTitle
                    Column {
                        id: errorColumn
                        x: 14; y: 14
                        width: parent.width - 28
                        spacing: 6
                        Text {
                            width: parent.width
                            text: screen.t.errorTitle
                            textFormat: Text.PlainText
                            color: "#F4A9A8"
                            font.family: screen.uiFont
                            lineHeightMode: Text.FixedHeight
                            lineHeight: screen.lineHeight * font.pixelSize
                            font.pixelSize: 15
                            font.bold: true
                        }
                        Text {
                            width: parent.width
                            text: screen.u.error || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#E9E9ED"
                            font.family: screen.uiFont
                            lineHeightMode: Text.FixedHeight
                            lineHeight: screen.lineHeight * font.pixelSize
                            font.pixelSize: 14
                        }
                    }
                }

                Column {
                    objectName: "update-progress"
                    visible: screen.model.updating
                    width: parent.width
                    spacing: 8
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: screen.t.downloading
                    Accessible.description: screen.u.percent || ""
                    Item {
                        width: parent.width
                        height: downloadingText.implicitHeight
                        Text {
                            id: downloadingText
                            anchors.left: parent.left
                            text: screen.t.downloading
                            textFormat: Text.PlainText
                            color: "#E9E9ED"
                            font.family: screen.uiFont
                            lineHeightMode: Text.FixedHeight
                            lineHeight: screen.lineHeight * font.pixelSize
                            font.pixelSize: 14
                        }
                        Text {
                            objectName: "update-percent"
                            anchors.right: parent.right
                            text: screen.u.percent || ""
                            textFormat: Text.PlainText
                            color: "#E9E9ED"
                            font.family: screen.uiFont
                            lineHeightMode: Text.FixedHeight
                            lineHeight: screen.lineHeight * font.pixelSize
                            font.pixelSize: 14
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 6
                        radius: 3
                        color: "#1AFFFFFF"
                        Rectangle {
                            anchors.left: parent.left
                            width: parent.width * screen.model.progress
                            height: parent.height
                            radius: 3
                            color: "#9184D9"
                        }
                    }
                }

                GateButton {
                    objectName: "update-main"
                    visible: !screen.model.updating
                    expand: true
                    label: (screen.u.error || "") !== "" ? screen.t.retry : screen.t.updateNow
                    background: "#9184D9"
                    foreground: "#10111B"
                    highlightBorderColor: "#E9E9ED"
                    fontSize: 16
                    focus: !screen.model.updating
                    onPressed: (screen.u.error || "") !== "" ? screen.model.retry() : screen.model.startUpdate()
                }
                GateButton {
                    objectName: "update-secondary"
                    visible: !screen.model.mandatory
                    expand: true
                    label: screen.model.updating ? screen.t.cancel : screen.t.later
                    background: "#14FFFFFF"
                    foreground: "#E9E9ED"
                    borderColor: "#1AFFFFFF"
                    highlightBorderColor: "#9184D9"
                    focus: screen.model.updating
                    onPressed: screen.model.updating ? screen.model.cancelUpdate() : screen.model.skipUpdate()
                }
                Text {
                    objectName: "update-unsupported"
                    visible: screen.model.mandatory
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.t.unsupported
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#8A8FA6"
                    font.family: screen.uiFont
                    lineHeightMode: Text.FixedHeight
                    lineHeight: screen.lineHeight * font.pixelSize
                    font.pixelSize: 13
                }
            }
        }
    }

    Component {
        id: linksComponent
        // Centred: as wide as the two links need, or the column when they
        // wrap to a line each.
        Item {
            implicitHeight: links.height
            Flow {
            id: links
            objectName: "update-links"
            anchors.horizontalCenter: parent.horizontalCenter
            width: releasesLink.implicitWidth + spacing + helpLink.implicitWidth <= parent.width
                   ? releasesLink.implicitWidth + spacing + helpLink.implicitWidth
                   : Math.min(parent.width, Math.max(releasesLink.implicitWidth, helpLink.implicitWidth))
            spacing: 8
            GateButton {
                id: releasesLink
                objectName: "update-releases-link"
                label: screen.t.releaseNotesLink
                hint: screen.t.linkHint
                background: "transparent"
                foreground: "#B2B6CA"
                highlightBorderColor: "#9184D9"
                fontSize: 14
                fontWeight: Font.Medium
                onPressed: screen.model.openLink(screen.u.releasesUrl)
            }
            GateButton {
                id: helpLink
                objectName: "update-help-link"
                label: screen.t.helpLink
                hint: screen.t.linkHint
                background: "transparent"
                foreground: "#B2B6CA"
                highlightBorderColor: "#9184D9"
                fontSize: 14
                fontWeight: Font.Medium
                onPressed: screen.model.openLink(screen.u.helpUrl)
            }
            }
        }
    }

    component GlassTile: Rectangle {
        radius: 18
        border.width: 1
        border.color: "#1AFFFFFF"
        gradient: Gradient {
            GradientStop { position: 0; color: "#2A2C3E" }
            GradientStop { position: 1; color: "#1A1B29" }
        }
    }

    component VersionPill: Rectangle {
        property string label
        property string version
        property bool highlighted: false
        implicitWidth: pillRow.implicitWidth + 28
        implicitHeight: 30
        radius: 15
        color: highlighted ? "#339184D9" : "#14FFFFFF"
        border.width: 1
        border.color: highlighted ? "#9184D9" : "#1AFFFFFF"
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 8
            Text {
                text: pillRow.parent.label
                textFormat: Text.PlainText
                color: "#B2B6CA"
                font.family: screen.uiFont
                lineHeightMode: Text.FixedHeight
                lineHeight: screen.lineHeight * font.pixelSize
                font.pixelSize: 13
            }
            Text {
                text: pillRow.parent.version
                textFormat: Text.PlainText
                color: pillRow.parent.highlighted ? "#E9E9ED" : "#B2B6CA"
                font.family: screen.uiFont
                lineHeightMode: Text.FixedHeight
                lineHeight: screen.lineHeight * font.pixelSize
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
}
