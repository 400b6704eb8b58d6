import QtQuick
import Velnoria

// The full player's page, which shows the video surface with its chrome.
PlayerOverlay {
}
