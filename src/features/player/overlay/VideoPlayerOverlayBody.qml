import QtQuick
import Velnoria
import Velnoria.Core

// The video body: the surface and at most one notice over it, the error first.
FocusScope {
    id: body
    objectName: "video-player-overlay-body"

    required property PlayerOverlayModel model
    property PlaybackAnnouncerState announcer
    readonly property bool videoCoversWindow: surface.videoCoversWindow

    function seekWithKey(forward) { surface.seekWithKey(forward) }

    VideoPlayerSurface {
        id: surface
        anchors.fill: parent
        focus: true
        model: body.model
        announcer: body.announcer
    }

    Loader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        active: body.model.notice !== PlaybackNoticeEnums.None
        sourceComponent: body.model.notice === PlaybackNoticeEnums.Error ? errorBanner
                       : body.model.notice === PlaybackNoticeEnums.StepDown ? stepDown : struggle
    }
    Component {
        id: errorBanner
        PlaybackErrorBanner {
            message: body.model.errorMessage
            retrying: body.model.retrying
            onRetry: body.model.retry()
            onDismiss: body.model.dismissError()
        }
    }
    Component {
        id: stepDown
        DecodeStepDownNoticeCard {
            label: body.model.stepDownLabel
            onUndo: Playback.undoDecodeStepDown()
            onDismiss: Playback.dismissDecodeStepDown()
        }
    }
    Component {
        id: struggle
        DecodeStruggleBanner {
            canTryLower: body.model.struggleHasLighter
            canOpen: body.model.canOpenInAnotherPlayer
            opening: body.model.opening
            onTryLower: Playback.tryLowerQualityForDecode()
            onOpen: body.model.openInAnotherPlayer()
            onDismiss: Playback.dismissDecodeStruggle()
        }
    }
}
