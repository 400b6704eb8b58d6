import QtQuick
import Velnoria
import Velnoria.Core

// The problem report on one title: the service's categories and questions,
// an optional description, and the send button; thanks once sent.
Flickable {
    id: sheet

    property AppModalRoute modalRoute: null
    property string mediaId: ""
    readonly property MediaReportController controller: MediaReportController { mediaId: sheet.mediaId }
    readonly property int phase: controller.phase
    readonly property bool submitting: phase === ReportEnums.Submitting

    implicitHeight: Math.min(content.height, (Window.window ? Window.window.height : 800) * 0.72)
    contentHeight: content.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    palette.windowText: AppModalTokens.text
    Component.onCompleted: controller.loadWhenReady()
    Component.onDestruction: controller.dispose()

    // A line that comes above the focused control (a send error) pushes it
    // down past the sheet's edge: it is brought back into view.
    onContentHeightChanged: if (activeFocus && InputModality.isKeyDriven) Qt.callLater(sheet.revealFocus)
    function revealFocus() {
        const item = Window.activeFocusItem
        if (item && sheet.activeFocus) SectionFocus.revealIfHidden(item)
    }

    // The form arrives after the sheet opened and took the focus on a
    // spinner: its first choice takes the focus once, where a key user sees
    // the ring and can choose at once. Later rounds (a failed send) leave the
    // focus where the user put it.
    property bool formFocusPlaced: false
    onPhaseChanged: placeFormFocus()
    function placeFormFocus() {
        if (formFocusPlaced || phase !== ReportEnums.Editing) return
        // A control of the sheet the user already went to keeps the focus.
        for (let p = Window.activeFocusItem; p; p = p.parent)
            if (p === sheet && Window.activeFocusItem.activeFocusOnTab) return
        const first = categoryChips.itemAt(0)
        if (!first) return
        formFocusPlaced = true
        first.forceActiveFocus(Qt.OtherFocusReason)
    }

    // The answer given to a question, undefined while unanswered.
    function answerOf(questionId) { return controller.answers[String(questionId)] }

    Column {
        id: content
        width: sheet.width
        spacing: 12

        Item {
            visible: sheet.phase === ReportEnums.Loading
            width: parent.width
            height: visible ? 80 : 0
            KitSpinner { anchors.centerIn: parent; width: 28; height: 28 }
        }
        Column {
            visible: sheet.phase === ReportEnums.LoadFailed
            width: parent.width
            spacing: 12
            KitText { text: L10n.reportLoadFailed; width: parent.width; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignLeft }
            AppRetryButton { objectName: "report-retry"; onPressed: sheet.controller.reload() }
        }
        Column {
            visible: sheet.phase === ReportEnums.SignInRequired
            width: parent.width
            spacing: 12
            KitText { text: L10n.reportSignInMessage; width: parent.width; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignLeft }
            AppButton {
                objectName: "report-sign-in"
                label: L10n.reportSignInAction
                focus: sheet.phase === ReportEnums.SignInRequired
                onPressed: {
                    sheet.controller.signIn()
                    sheet.modalRoute.pop()
                }
            }
        }
        Column {
            visible: sheet.phase === ReportEnums.Submitted
            width: parent.width
            spacing: 12
            KitIcon { name: "check"; size: 40; color: Theme.primary; anchors.horizontalCenter: parent.horizontalCenter }
            KitText {
                text: L10n.reportThanks
                anchors.horizontalCenter: parent.horizontalCenter
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            AppButton {
                objectName: "report-close"
                anchors.horizontalCenter: parent.horizontalCenter
                label: L10n.reportClose
                focus: sheet.phase === ReportEnums.Submitted
                onPressed: sheet.modalRoute.pop()
            }
        }
        Column {
            visible: sheet.phase === ReportEnums.Editing || sheet.submitting
            width: parent.width
            spacing: 12

            KitText { text: L10n.reportWhatWentWrong; font.weight: Font.DemiBold; width: parent.width; horizontalAlignment: Text.AlignLeft }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    id: categoryChips
                    model: sheet.controller.categories
                    onItemAdded: (index) => { if (index === 0) sheet.placeFormFocus() }
                    delegate: AppChip {
                        required property var modelData
                        objectName: "report-category-" + modelData.key
                        label: modelData.label
                        selected: sheet.controller.selectedCategory === modelData.key
                        enabled: !sheet.submitting
                        onPressed: sheet.controller.selectCategory(modelData.key)
                    }
                }
            }
            KitText {
                visible: sheet.controller.questions.length > 0
                text: L10n.reportQuestions
                font.weight: Font.DemiBold
                width: parent.width
                horizontalAlignment: Text.AlignLeft
            }
            Repeater {
                model: sheet.controller.questions
                delegate: Column {
                    id: question
                    required property var modelData
                    objectName: "report-question-" + modelData.id
                    width: content.width
                    spacing: 6
                    Flow {
                        width: parent.width
                        spacing: 8
                        KitText {
                            width: Math.min(implicitWidth, parent.width)
                            text: question.modelData.prompt
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                        }
                        KitText {
                            visible: question.modelData.required
                            text: L10n.reportRequired
                            opacity: 0.6
                            font.pixelSize: 11
                            height: parent.children[0].height
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    KitText {
                        visible: question.modelData.description !== ""
                        width: parent.width
                        text: question.modelData.description
                        textFormat: Text.PlainText
                        opacity: 0.6
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                    }
                    SideTextField {
                        objectName: "report-answer-" + question.modelData.id
                        visible: question.modelData.type === "text"
                        enabled: !sheet.submitting
                        placeholder: L10n.reportYourAnswer
                        maximumLength: 500
                        Component.onCompleted: {
                            const answer = sheet.answerOf(question.modelData.id)
                            if (typeof answer === "string") text = answer
                        }
                        onEdited: (value) => sheet.controller.setTextAnswer(question.modelData.id, value)
                    }
                    Row {
                        visible: question.modelData.type === "yesNo"
                        spacing: 8
                        width: parent.width
                        AppButton {
                            objectName: "report-yes-" + question.modelData.id
                            width: (parent.width - 8) / 2
                            label: L10n.reportYes
                            enabled: !sheet.submitting
                            style: sheet.answerOf(question.modelData.id) === true ? KitEnums.AppButtonStyle.primary : KitEnums.AppButtonStyle.secondary
                            Accessible.selected: sheet.answerOf(question.modelData.id) === true
                            onPressed: sheet.controller.chooseYesNo(question.modelData.id, true)
                        }
                        AppButton {
                            objectName: "report-no-" + question.modelData.id
                            width: (parent.width - 8) / 2
                            label: L10n.reportNo
                            enabled: !sheet.submitting
                            style: sheet.answerOf(question.modelData.id) === false ? KitEnums.AppButtonStyle.primary : KitEnums.AppButtonStyle.secondary
                            Accessible.selected: sheet.answerOf(question.modelData.id) === false
                            onPressed: sheet.controller.chooseYesNo(question.modelData.id, false)
                        }
                    }
                    Flow {
                        visible: question.modelData.type === "singleChoice"
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: question.modelData.options
                            delegate: AppChip {
                                required property var modelData
                                objectName: "report-option-" + question.modelData.id + "-" + modelData.value
                                label: modelData.label
                                enabled: !sheet.submitting
                                selected: sheet.answerOf(question.modelData.id) === modelData.value
                                onPressed: sheet.controller.chooseOption(question.modelData.id, modelData.value)
                            }
                        }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 96
                radius: 12
                color: Qt.rgba(AppModalTokens.text.r, AppModalTokens.text.g, AppModalTokens.text.b, 0.06)
                border.color: description.activeFocus ? Theme.primary : AppModalTokens.outline
                TextEdit {
                    id: description
                    cursorDelegate: AppTextCursor {}
                    objectName: "report-description"
                    KitTextScale.enabled: true
                    anchors.fill: parent
                    anchors.margins: 12
                    enabled: !sheet.submitting
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: AppModalTokens.text
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: L10n.reportDescribe
                    KeyNavigation.priority: KeyNavigation.BeforeItem
                    Keys.onTabPressed: (event) => { event.accepted = false }
                    onTextChanged: {
                        sheet.controller.setDescription(text)
                        if (text !== sheet.controller.description) text = sheet.controller.description
                    }
                    KitText {
                        anchors.fill: parent
                        visible: description.text === ""
                        verticalAlignment: Text.AlignTop
                        text: L10n.reportDescribe
                        opacity: 0.5
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }
            AnnouncedErrorText {
                width: parent.width
                visible: text !== ""
                text: sheet.controller.submitError === ReportEnums.RateLimited ? L10n.reportRateLimited
                    : sheet.controller.submitError === ReportEnums.Failed ? L10n.reportFailed : ""
            }
            AppButton {
                objectName: "report-send"
                anchors.horizontalCenter: parent.horizontalCenter
                label: L10n.reportSend
                enabled: sheet.controller.canSubmit || sheet.submitting
                loading: sheet.submitting
                onPressed: sheet.controller.send()
            }
        }
    }
}
