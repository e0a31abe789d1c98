#!/bin/sh
# trv-plugins over the device model's test plug-ins: the bundle and class
# chosen, and one error line with status 1 for a miss or a bad argument.
tool=$1 plugins=$2
. "$(dirname "$0")/../test-expect.sh"
expect "USB device" "bundle: $plugins/B_USB.plugin
class: ATestUSBDevice" 0 "$plugins" IDMDevice DMServiceConnectionType=USB
expect "Net device past a bundle whose code does not load" "bundle: $plugins/F_Net.plugin
class: ATestNetDevice" 0 "$plugins" IDMDevice DMServiceConnectionType=Net
expect "a miss" "trv-plugins: no plug-in in $plugins implements IDMDevice for DMServiceConnectionType=Zip" 1 \
  "$plugins" IDMDevice DMServiceConnectionType=Zip
expect "a bad argument" "trv-plugins: not KEY=VALUE: USB" 1 "$plugins" IDMDevice USB
expect "too few arguments" "trv-plugins: usage: trv-plugins FOLDER PROTOCOL [KEY=VALUE]..." 1 "$plugins"
exit $fail
