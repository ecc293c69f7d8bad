#!/usr/bin/env bash
# Fails when program code goes around the platform's services: message boxes and file dialogs
# only through platform/QtMessageService.cpp and platform/FileDialogService.cpp, and every modal
# run of a dialog (exec) only through platform/DialogRunner.cpp, so that tests can script them.
set -u
root=${1:?source folder}
cd "$root" || exit 2
folders="app document views dialogs report fields platform tools"
status=0
hits=$(grep -rn -E 'QMessageBox|QFileDialog|QInputDialog' \
         --include='*.cpp' --include='*.h' --include='*.ui' $folders 2>/dev/null |
       grep -v -E '^platform/(QtMessageService|FileDialogService)\.cpp:')
if [ -n "$hits" ]; then
  echo "Direct dialog use outside platform/QtMessageService.cpp and platform/FileDialogService.cpp:"
  echo "$hits"
  status=1
fi
# exec() of a dialog; the application's own event loop in main() is not a dialog.
hits=$(grep -rn -E '(\.|->)exec\(' --include='*.cpp' --include='*.h' $folders 2>/dev/null |
       grep -v -E '^platform/(DialogRunner|QtMessageService)\.cpp:' |
       grep -v -E '^app/main\.cpp:.*qapp\.exec\(\)')
if [ -n "$hits" ]; then
  echo "Modal runs outside platform/DialogRunner.cpp (use platform::RunDialog):"
  echo "$hits"
  status=1
fi
[ $status -eq 0 ] && echo "no direct dialog use"
exit $status
