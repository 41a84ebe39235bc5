# The outside components of the report viewer's dialogs: the chart-plan
# store, the goods list, the BOM list and the edition's connection objects.
outside_component(TEVMCaculateRpt SOURCES viewerdlg/profile.cpp)
outside_component(TEVBaseList SOURCES viewerdlg/baselist.cpp LIBS qel_outside_ui)
outside_component(TEVBOM SOURCES viewerdlg/bominfo.cpp LIBS qel_outside_ui)
foreach(edition TEV PAZ QEL)
  outside_component(${edition}Connection SOURCES viewerdlg/connection.cpp LIBS qel_outside_ui
    DEFINES CONNECTION_COMPONENT="${edition}Connection")
endforeach()
