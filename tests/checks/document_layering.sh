#!/usr/bin/env bash
# The document announces and the views subscribe: document/ includes nothing from the views, the
# dialogs or the application, and no widget header.
set -u
root=${1:?source folder}
cd "$root" || exit 2
hits=$(grep -rn -E '#include *"(views|dialogs|app)/|#include *<(QtWidgets/)?Q(Widget|Dialog|TreeWidget|ListWidget|ComboBox|LineEdit|MainWindow|Application)\b' \
         --include='*.cpp' --include='*.h' document 2>/dev/null)
if [ -n "$hits" ]; then
  echo "document/ reaches into views, dialogs, the application or widgets:"
  echo "$hits"
  exit 1
fi
echo "document/ stands on its own"
