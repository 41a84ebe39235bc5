#include "platform/vb/error.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

namespace vb {

Error::Error(int32_t number, std::string source, std::string description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {}

void Raise(int32_t number, std::string source, std::string description) {
    if (description.empty()) description = ErrorText(number);
    throw Error(number, std::move(source), std::move(description));
}

std::string ErrorText(int32_t number) {
    // The texts a user of the system read on its Chinese Windows.
    switch (number) {
    case 0: return {};
    case 3: return "没有返回的 GoSub";
    case 5: return "无效的过程调用或参数";
    case 6: return "溢出";
    case 7: return "内存溢出";
    case 9: return "下标越界";
    case 10: return "该数组被固定或暂时锁定";
    case 11: return "除数为零";
    case 13: return "类型不匹配";
    case 14: return "字符串空间溢出";
    case 16: return "表达式太复杂";
    case 17: return "不能完成所要求的操作";
    case 18: return "出现用户中断";
    case 20: return "没有错误恢复";
    case 28: return "堆栈空间溢出";
    case 35: return "子程序或函数未定义";
    case 47: return "DLL 应用程序的客户端太多";
    case 48: return "加载 DLL 错误";
    case 49: return "DLL 调用约定错误";
    case 51: return "内部错误";
    case 52: return "错误的文件名或号码";
    case 53: return "文件未找到";
    case 54: return "错误的文件方式";
    case 55: return "文件已打开";
    case 57: return "设备 I/O 错误";
    case 58: return "文件已存在";
    case 59: return "错误的记录长度";
    case 61: return "磁盘已满";
    case 62: return "输入超出文件尾";
    case 63: return "错误的记录号";
    case 67: return "文件太多";
    case 68: return "设备不可用";
    case 70: return "没有权限";
    case 71: return "磁盘未准备好";
    case 74: return "不能用其他磁盘机重命名";
    case 75: return "路径/文件访问错误";
    case 76: return "路径未找到";
    case 91: return "对象变量或 With 块变量未设置";
    case 92: return "For 循环未初始化";
    case 93: return "无效的模式字符串";
    case 94: return "无效使用 Null";
    case 380: return "无效属性值";
    case 381: return "无效属性数组索引";
    case 424: return "要求对象";
    case 429: return "ActiveX 部件不能创建对象";
    case 430: return "类不支持自动化或不支持期待的接口";
    case 438: return "对象不支持该属性或方法";
    case 440: return "自动化错误";
    case 445: return "对象不支持此动作";
    case 446: return "对象不支持命名参数";
    case 448: return "找不到命名参数";
    case 449: return "参数不可选";
    case 450: return "错误的参数号或无效的属性赋值";
    case 451: return "Property Let 过程未定义，Property Get 过程未返回对象";
    case 457: return "此键已与该集合的一个元素相关联";
    case 458: return "变量使用了一个 Visual Basic 不支持的自动化类型";
    case 462: return "远程服务器机器不存在或不可用";
    default: return "应用程序定义或对象定义错误";
    }
}

Error CaughtError() {
    try {
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Error(errOutOfMemory, {}, ErrorText(errOutOfMemory));
    } catch (const std::filesystem::filesystem_error& e) {
        return Error(75, {}, e.what());
    } catch (const std::out_of_range& e) {
        return Error(errSubscript, {}, e.what());
    } catch (const std::overflow_error& e) {
        return Error(errOverflow, {}, e.what());
    } catch (const std::range_error& e) {
        return Error(errOverflow, {}, e.what());
    } catch (const std::invalid_argument& e) {
        return Error(errInvalidProcedureCall, {}, e.what());
    } catch (const std::domain_error& e) {
        return Error(errInvalidProcedureCall, {}, e.what());
    } catch (const std::exception& e) {
        // A failure from below the runtime reaches the routine as an automation error.
        std::string text = e.what();
        return Error(440, {}, text.empty() ? ErrorText(440) : text);
    } catch (...) {
        return Error(440, {}, ErrorText(440));
    }
}

bool StepRunner::Step(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (...) {
        err_.last = CaughtError();
        return false;
    }
}

Error TryRun(const std::function<void()>& body) {
    try {
        body();
        return Error();
    } catch (...) {
        return CaughtError();
    }
}

}  // namespace vb
