import QtQuick
import Velnoria
import Velnoria.Core

// The Google block: an "or" divider and the Google button, shown only when
// Google sign-in is configured for this build (otherwise nothing, no gap).
Column {
    id: block

    property var model: null

    visible: AuthController.canGoogleSignIn
    height: visible ? implicitHeight : 0
    spacing: 12

    Row {
        objectName: "auth-or-divider"
        width: block.width
        spacing: 8
        Rectangle { width: (block.width - orText.width - 16) / 2; height: 0.5; anchors.verticalCenter: parent.verticalCenter; color: Theme.textColor; opacity: 0.3 }
        KitText { id: orText; text: L10n.authOr; opacity: 0.5; font.pixelSize: KitMetrics.typography.bodySmall }
        Rectangle { width: (block.width - orText.width - 16) / 2; height: 0.5; anchors.verticalCenter: parent.verticalCenter; color: Theme.textColor; opacity: 0.3 }
    }
    AppButton {
        id: googleButton
        objectName: "google-button"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(block.width, 300)
        style: KitEnums.AppButtonStyle.secondary
        label: AuthController.socialInProgress ? L10n.profileCancel : L10n.authGoogle
        semanticLabel: label
        // While the browser is out, a small spinner beside "Cancel": the
        // button stays pressable, as it cancels.
        child: AuthController.socialInProgress ? cancelling : signIn
        onPressed: if (block.model) block.model.google()
    }
    // The brand mark, then the word, in the reading direction.
    Component {
        id: signIn
        Row {
            spacing: 8
            GoogleGLogo { objectName: "google-mark"; anchors.verticalCenter: parent.verticalCenter }
            KitText {
                objectName: "google-label"
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.authGoogle
                font.pixelSize: googleButton.metrics.fontSize
                font.weight: KitMetrics.button.labelWeight
                KitTextScale.factor: googleButton.textScale
            }
        }
    }
    Component {
        id: cancelling
        Row {
            spacing: 8
            KitSpinner { objectName: "google-cancel-spinner"; radius: 8; anchors.verticalCenter: parent.verticalCenter }
            KitText { text: L10n.profileCancel; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
